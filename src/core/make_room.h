#pragma once
// Room in a list for a count of elements, grown at least twofold, so that lists made ready a
// piece at a time (for pools filled ahead of play) move their storage only now and then.
#include <algorithm>
#include <cstddef>

namespace flipstick {

template <class List> void MakeRoom(List& list, size_t count) {
  if (list.capacity() < count) list.reserve(std::max(count, 2 * list.capacity()));
}

}  // namespace flipstick
