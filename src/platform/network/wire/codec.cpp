/*
 * Turns packet structs into MessagePack arrays and back, each array holding the packet's type code
 * followed by its fields. One template, Fields, walks a struct in wire order and hands each field
 * to an io object: FieldCounter counts, Writer packs, Reader checks and fills. Encoding counts
 * first, because the array header with its length goes out before the elements, then walks the
 * fields again to write them. Decoding unpacks under size limits, finds the struct that has the
 * leading type code, checks the element count and reads field by field. Errors on the reading side
 * travel as exceptions up to DecodeAs, which turns them into false and a text. No state is kept
 * between calls.
 */
#include "platform/network/wire/codec.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

#define MSGPACK_NO_BOOST
#include <msgpack.hpp>

#include "platform/network/wire/limits.h"

namespace flipstick::net {

namespace {

// Every packet's fields in wire order (docs/protocol.md), one list for the writer and the
// reader alike, so the two can never disagree. `io(field, name)` writes or reads one field;
// its type says how (and with which limits). The last field of CreateRoom and JoinRoom came
// with protocol 2: `io.Optional(unset)` says whether it is there (written only when set, so the
// packet stays one a protocol 1 peer reads).
template <class P, class IO> void Fields(P& p, IO& io) {
  using T = std::remove_const_t<P>;
  // Each io call returns io itself, so the calls chain and run left to right; that order is the
  // wire format, and moving a field changes it for both directions. The branch is chosen at
  // compile time, and the static_assert at the end stops the build for a packet type that has no
  // branch. LeaveRoom and Left have no fields and travel as an array of one element, the type
  // code.
  if constexpr (std::is_same_v<T, Hello>) io(p.protocol, "protocol")(p.gameVersion, "game version");
  else if constexpr (std::is_same_v<T, CreateRoom>) {
    io(p.name, "room name")(p.maxPlayers, "max players")(p.properties, "properties")(p.lobbyProperties, "lobby properties")
        (p.open, "open")(p.visible, "visible");
    // With placed false the array has 7 elements (type and six fields), with placed true it has 8.
    // An optional field has to stay last: the reader knows it is there only because elements
    // remain.
    if (io.Optional(!p.placed)) io(p.placed, "placed");
  } else if constexpr (std::is_same_v<T, JoinRoom>) {
    io(p.name, "room name");
    // An empty ticket is left out, giving 2 elements instead of 3. When the element is missing,
    // the reader leaves the ticket at its default, the empty string.
    if (io.Optional(p.ticket.empty())) io(p.ticket, "ticket");
  } else if constexpr (std::is_same_v<T, JoinRandomRoom>)
    io(p.expected, "expected properties")(p.maxPlayers, "max players")(p.mode, "matching mode");
  else if constexpr (std::is_same_v<T, SetRoomProperties>) io(p.properties, "properties")(p.open, "open")(p.visible, "visible");
  else if constexpr (std::is_same_v<T, SendMessage>)
    io(p.viewId, "view id")(p.name, "message name")(p.arguments, "arguments")(p.buffered, "buffered");
  else if constexpr (std::is_same_v<T, Instantiate>)
    io(p.viewId, "view id")(p.templatePath, "template path")(p.position, "position")(p.rotation, "rotation")
        (p.group, "group")(p.roomOwned, "room owned");
  else if constexpr (std::is_same_v<T, Destroy> || std::is_same_v<T, Destroyed>) io(p.viewId, "view id");
  else if constexpr (std::is_same_v<T, Motion>) io(p.sequence, "sequence")(p.records, "records");
  else if constexpr (std::is_same_v<T, SetInterestGroups>) io(p.unsubscribe, "unsubscribe")(p.subscribe, "subscribe");
  else if constexpr (std::is_same_v<T, Welcome>) io(p.protocol, "protocol")(p.node, "node");
  else if constexpr (std::is_same_v<T, Refused>) io(p.reason, "reason")(p.detail, "detail");
  else if constexpr (std::is_same_v<T, Joined>)
    io(p.room, "room")(p.actor, "actor")(p.master, "master")(p.maxPlayers, "max players")(p.properties, "properties")
        (p.lobbyProperties, "lobby properties")(p.open, "open")(p.visible, "visible")(p.actors, "actors")(p.created, "created");
  else if constexpr (std::is_same_v<T, Failed>)
    io(p.operation, "operation")(p.reason, "reason")(p.viewId, "view id")(p.detail, "detail");
  else if constexpr (std::is_same_v<T, ActorJoined> || std::is_same_v<T, ActorLeft> || std::is_same_v<T, MasterChanged>)
    io(p.actor, "actor");
  else if constexpr (std::is_same_v<T, RoomPropertiesChanged>)
    io(p.properties, "properties")(p.open, "open")(p.visible, "visible");
  else if constexpr (std::is_same_v<T, Instantiated>)
    io(p.viewId, "view id")(p.owner, "owner")(p.creator, "creator")(p.templatePath, "template path")(p.position, "position")
        (p.rotation, "rotation")(p.group, "group");
  else if constexpr (std::is_same_v<T, Message>)
    io(p.sender, "sender")(p.viewId, "view id")(p.name, "message name")(p.arguments, "arguments");
  else if constexpr (std::is_same_v<T, MotionRelay>) io(p.sender, "sender")(p.sequence, "sequence")(p.records, "records");
  else if constexpr (std::is_same_v<T, Redirect>) io(p.address, "address")(p.room, "room")(p.ticket, "ticket");
  else static_assert(std::is_same_v<T, LeaveRoom> || std::is_same_v<T, Left>, "a packet without its field list");
}

// An io for Fields that touches no data and only counts the calls. The mode decides about optional
// fields: Counted gives the most a packet can hold, Left the fewest, AsSet what this very packet
// will write.
struct FieldCounter {
  enum class Optionals { Counted, Left, AsSet } optionals = Optionals::Counted;
  size_t count = 0;
  // One call is one array element, whatever the field contains: a map of 20 properties still
  // counts as 1.
  template <class T> FieldCounter& operator()(const T&, const char*) {
    ++count;
    return *this;
  }
  // The AsSet case must give the same answer as Writer::Optional, or the array header would
  // announce a different number of elements than follow it.
  bool Optional(bool unset) const { return optionals == Optionals::Counted || (optionals == Optionals::AsSet && !unset); }
};

// The fields of `packet`: every one, none of the optional ones, or those it sets.
template <class T>
size_t FieldCount(const T& packet = T{}, FieldCounter::Optionals optionals = FieldCounter::Optionals::Counted) {
  // With the default arguments this counts a default-constructed packet, which is enough for
  // Counted and Left, since neither looks at the field values.
  FieldCounter counter{optionals};
  Fields(packet, counter);
  return counter.count;
}

// ---------------------------------------------------------------- writing

class Writer {
 public:
  // The packer writes straight into buffer_ and holds nothing back, which is what lets Float
  // append its own bytes in between.
  Writer() : pack_(buffer_) {}

  // Meant for one packet per Writer: buffer_ is not cleared, so a second call would return both
  // packets joined. No limits are applied here; an argument string of 300 bytes is encoded as it
  // is and refused by the Decode at the other end.
  template <class T> std::string Packet(const T& packet) {
    // The 1 is the type code in front of the fields. Destroy with view id 5 gives the three bytes
    // 92 09 05: array of 2, type 9, value 5.
    pack_.pack_array(static_cast<uint32_t>(1 + FieldCount(packet, FieldCounter::Optionals::AsSet)));
    pack_.pack_uint8(static_cast<uint8_t>(T::kType));
    Fields(packet, *this);
    return std::string(buffer_.data(), buffer_.size());
  }
  bool Optional(bool unset) const { return !unset; }

  // The packer picks the shortest integer format that holds the value, so the width in the call
  // does not show on the wire. The reader therefore checks ranges, not formats.
  Writer& operator()(int32_t v, const char*) { pack_.pack_int32(v); return *this; }
  Writer& operator()(uint32_t v, const char*) { pack_.pack_uint32(v); return *this; }
  Writer& operator()(uint8_t v, const char*) { pack_.pack_uint8(v); return *this; }
  Writer& operator()(bool v, const char*) { Bool(v); return *this; }
  Writer& operator()(MatchingMode v, const char*) { pack_.pack_uint8(static_cast<uint8_t>(v)); return *this; }
  Writer& operator()(Reason v, const char*) { pack_.pack_uint8(static_cast<uint8_t>(v)); return *this; }
  Writer& operator()(PacketType v, const char*) { pack_.pack_uint8(static_cast<uint8_t>(v)); return *this; }
  Writer& operator()(const std::string& v, const char*) { Str(v); return *this; }
  // An unset value is written as nil rather than left out, so SetRoomProperties keeps its three
  // fields and each stays at its position.
  Writer& operator()(const std::optional<bool>& v, const char*) {
    if (v) Bool(*v);
    else pack_.pack_nil();
    return *this;
  }
  template <size_t N> Writer& operator()(const std::array<float, N>& a, const char*) {
    pack_.pack_array(N);
    for (float v : a) Float(v);
    return *this;
  }
  Writer& operator()(const Properties& props, const char*) {
    pack_.pack_map(static_cast<uint32_t>(props.size()));
    for (const auto& [key, value] : props) {
      Str(key);
      Val(value);
    }
    return *this;
  }
  Writer& operator()(const std::vector<Value>& values, const char*) {
    pack_.pack_array(static_cast<uint32_t>(values.size()));
    for (const Value& v : values) Val(v);
    return *this;
  }
  Writer& operator()(const std::vector<std::string>& list, const char*) {
    pack_.pack_array(static_cast<uint32_t>(list.size()));
    for (const std::string& s : list) Str(s);
    return *this;
  }
  Writer& operator()(const std::vector<int32_t>& list, const char*) {
    pack_.pack_array(static_cast<uint32_t>(list.size()));
    for (int32_t v : list) pack_.pack_int32(v);
    return *this;
  }
  Writer& operator()(const std::vector<uint8_t>& list, const char*) {
    pack_.pack_array(static_cast<uint32_t>(list.size()));
    for (uint8_t v : list) pack_.pack_uint8(v);
    return *this;
  }
  // Each record is a nested array of two, the view id and the state. The state goes out as bin,
  // not str, because it is raw bytes; the reader accepts no other type for it.
  Writer& operator()(const std::vector<MotionRecord>& records, const char*) {
    pack_.pack_array(static_cast<uint32_t>(records.size()));
    for (const MotionRecord& r : records) {
      pack_.pack_array(2);
      pack_.pack_int32(r.viewId);
      pack_.pack_bin(static_cast<uint32_t>(r.bytes.size()));
      pack_.pack_bin_body(r.bytes.data(), static_cast<uint32_t>(r.bytes.size()));
    }
    return *this;
  }

 private:
  void Bool(bool v) { v ? pack_.pack_true() : pack_.pack_false(); }
  void Str(std::string_view s) {
    pack_.pack_str(static_cast<uint32_t>(s.size()));
    pack_.pack_str_body(s.data(), static_cast<uint32_t>(s.size()));
  }
  // Always the float 32 format: msgpack-cxx's pack_float writes whole numbers as integers,
  // which would turn a float argument into an int on the other side.
  void Float(float v) {
    // The format is the marker byte 0xca and then the four bytes of the float, highest first. The
    // shifts give that order on any machine: 1.0f has the bits 0x3f800000 and is written as ca 3f
    // 80 00 00.
    uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    const char bytes[5] = {static_cast<char>(0xca), static_cast<char>(bits >> 24), static_cast<char>(bits >> 16),
                           static_cast<char>(bits >> 8), static_cast<char>(bits)};
    buffer_.write(bytes, sizeof bytes);
  }
  // The type held by the Value chooses the wire format, and the format alone tells the reader
  // which type to restore; no separate tag is sent.
  void Val(const Value& v) {
    std::visit([this](const auto& x) {
      using T = std::decay_t<decltype(x)>;
      if constexpr (std::is_same_v<T, int32_t>) pack_.pack_int32(x);
      else if constexpr (std::is_same_v<T, float>) Float(x);
      else if constexpr (std::is_same_v<T, bool>) Bool(x);
      else Str(x);
    }, v);
  }

  // Declared before pack_, which is constructed on it; members are initialised in the order of
  // their declaration.
  msgpack::sbuffer buffer_;
  msgpack::packer<msgpack::sbuffer> pack_;
};

// ---------------------------------------------------------------- reading

struct Bad : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Puts the field's name in front of the problem, as in "view id: expected an integer", so that the
// error text of Decode says which field failed.
std::string What(const char* what, const char* problem) { return std::string(what) + ": " + problem; }

// Reads the fields of one packet array in order, each checked for its type and limits.
class Reader {
 public:
  // Keeps a reference, not a copy: the unpacked object has to outlive the Reader.
  explicit Reader(const msgpack::object& array) : array_(array) {}

  template <class T> T Packet() {
    // Starting from a fresh packet gives a missing optional field its default and lets the list
    // readers append to empty vectors.
    T packet{};
    const size_t fields = 1 + FieldCount<T>(), fewest = 1 + FieldCount(packet, FieldCounter::Optionals::Left);
    // Next does no bounds check of its own and relies on this test. A CreateRoom may have 7 or 8
    // elements, a JoinRoom 2 or 3; for a packet without optional fields the two bounds are equal.
    if (array_.via.array.size < fewest || array_.via.array.size > fields)
      throw Bad("expected " + std::to_string(fields) + " fields, got " + std::to_string(array_.via.array.size));
    next_ = 1;  // field 0 is the type
    Fields(packet, *this);
    return packet;
  }
  // The argument is ignored, as the packet is not filled in yet; what counts is whether an element
  // is left after the required fields.
  bool Optional(bool) const { return next_ < array_.via.array.size; }

  Reader& operator()(int32_t& v, const char* what) { v = static_cast<int32_t>(Integer(Next(), what, INT32_MIN, INT32_MAX)); return *this; }
  Reader& operator()(uint32_t& v, const char* what) { v = static_cast<uint32_t>(Integer(Next(), what, 0, UINT32_MAX)); return *this; }
  Reader& operator()(uint8_t& v, const char* what) { v = static_cast<uint8_t>(Integer(Next(), what, 0, 255)); return *this; }
  // Any value from 0 to 255 passes, so a reason or operation that has no enumerator here can reach
  // the caller, for example from a peer with a longer list.
  Reader& operator()(Reason& v, const char* what) { v = static_cast<Reason>(Integer(Next(), what, 0, 255)); return *this; }
  Reader& operator()(PacketType& v, const char* what) { v = static_cast<PacketType>(Integer(Next(), what, 0, 255)); return *this; }
  // Stricter than the other enums: a mode above 2 is refused, so code that switches on it meets
  // the listed modes only.
  Reader& operator()(MatchingMode& v, const char* what) {
    v = static_cast<MatchingMode>(Integer(Next(), what, 0, static_cast<int64_t>(MatchingMode::RandomMatching)));
    return *this;
  }
  Reader& operator()(bool& v, const char* what) { v = BoolOf(Next(), what); return *this; }
  Reader& operator()(std::optional<bool>& v, const char* what) {
    const msgpack::object& o = Next();
    v = o.type == msgpack::type::NIL ? std::nullopt : std::optional<bool>(BoolOf(o, what));
    return *this;
  }
  Reader& operator()(std::string& v, const char* what) { v = StrOf(Next(), what); return *this; }
  template <size_t N> Reader& operator()(std::array<float, N>& a, const char* what) {
    // ArrayOf turns away arrays longer than N and the next test those that are shorter, so exactly
    // N numbers are copied.
    const msgpack::object& o = ArrayOf(Next(), what, N);
    if (o.via.array.size != N) throw Bad(std::string(what) + ": expected " + std::to_string(N) + " numbers");
    for (size_t i = 0; i < N; ++i) a[i] = NumberOf(o.via.array.ptr[i], what);
    return *this;
  }
  // The number of entries is checked before the loop. If a name occurs twice, the later value
  // replaces the earlier one, so the result can hold fewer entries than were sent.
  Reader& operator()(Properties& props, const char* what) {
    const msgpack::object& o = Next();
    if (o.type != msgpack::type::MAP) throw Bad(What(what, "expected a map"));
    if (o.via.map.size > kMaxProperties) throw Bad(What(what, "too many entries"));
    for (uint32_t i = 0; i < o.via.map.size; ++i) {
      std::string key = StrOf(o.via.map.ptr[i].key, "property name");
      if (key.empty()) throw Bad(What(what, "empty property name"));
      props[std::move(key)] = ValueOf(o.via.map.ptr[i].val, "property value");
    }
    return *this;
  }
  Reader& operator()(std::vector<Value>& values, const char* what) {
    const msgpack::object& o = ArrayOf(Next(), what, kMaxArguments);
    for (uint32_t i = 0; i < o.via.array.size; ++i) values.push_back(ValueOf(o.via.array.ptr[i], "argument"));
    return *this;
  }
  Reader& operator()(std::vector<std::string>& list, const char* what) {
    const msgpack::object& o = ArrayOf(Next(), what, kMaxLobbyProperties);
    for (uint32_t i = 0; i < o.via.array.size; ++i) list.push_back(StrOf(o.via.array.ptr[i], what));
    return *this;
  }
  Reader& operator()(std::vector<int32_t>& list, const char* what) {
    // 255 is also the largest maxPlayers a room can state, since that field is a uint8_t.
    const msgpack::object& o = ArrayOf(Next(), what, 255);  // the actors of a room
    for (uint32_t i = 0; i < o.via.array.size; ++i)
      list.push_back(static_cast<int32_t>(Integer(o.via.array.ptr[i], what, INT32_MIN, INT32_MAX)));
    return *this;
  }
  Reader& operator()(std::vector<uint8_t>& list, const char* what) {
    // The limit is room for each of the 256 groups once. Repeated groups are not looked for, so a
    // list may name the same group more than once.
    const msgpack::object& o = ArrayOf(Next(), what, kInterestGroups);
    for (uint32_t i = 0; i < o.via.array.size; ++i) list.push_back(static_cast<uint8_t>(Integer(o.via.array.ptr[i], what, 0, 255)));
    return *this;
  }
  // Each record's state is copied out of the unpacked object and has no length limit of its own;
  // the packet limit of 4096 bytes bounds them all together.
  Reader& operator()(std::vector<MotionRecord>& records, const char* what) {
    const msgpack::object& o = ArrayOf(Next(), what, kMaxMotionRecords);
    for (uint32_t i = 0; i < o.via.array.size; ++i) {
      const msgpack::object& r = ArrayOf(o.via.array.ptr[i], "record", 2);
      if (r.via.array.size != 2) throw Bad("record: expected [view id, bin]");
      MotionRecord record;
      record.viewId = static_cast<int32_t>(Integer(r.via.array.ptr[0], "record view id", INT32_MIN, INT32_MAX));
      const msgpack::object& state = r.via.array.ptr[1];
      if (state.type != msgpack::type::BIN) throw Bad("record state: expected bin");
      record.bytes.assign(state.via.bin.ptr, state.via.bin.size);
      records.push_back(std::move(record));
    }
    return *this;
  }

 private:
  // Hands out the next element and moves on, so it must be called exactly once for each field; a
  // second call would shift all later fields by one.
  const msgpack::object& Next() { return array_.via.array.ptr[next_++]; }

  // Returns the integer if it lies in low..high and throws Bad otherwise. `high` must not be
  // negative, because it is compared as unsigned.
  static int64_t Integer(const msgpack::object& o, const char* what, int64_t low, int64_t high) {
    int64_t v = 0;
    if (o.type == msgpack::type::POSITIVE_INTEGER) {
      // Compared as unsigned before the cast, since a value of 2^63 or more would not fit int64_t
      // and could come out negative. 3000000000 fails here for an int32_t field but passes for a
      // uint32_t one, whose high is 4294967295.
      if (o.via.u64 > static_cast<uint64_t>(high)) throw Bad(What(what, "out of range (32-bit)"));
      v = static_cast<int64_t>(o.via.u64);
    } else if (o.type == msgpack::type::NEGATIVE_INTEGER) {
      v = o.via.i64;
    } else {
      throw Bad(What(what, "expected an integer"));
    }
    // This catches negative numbers below the range, such as -1 for a uint8_t field, where low is
    // 0.
    if (v < low || v > high) throw Bad(What(what, "out of range (32-bit)"));
    return v;
  }
  static bool BoolOf(const msgpack::object& o, const char* what) {
    if (o.type != msgpack::type::BOOLEAN) throw Bad(What(what, "expected a bool"));
    return o.via.boolean;
  }
  // Checks the type and the upper bound only; a caller that needs an exact length tests it
  // afterwards.
  static const msgpack::object& ArrayOf(const msgpack::object& o, const char* what, size_t limit) {
    if (o.type != msgpack::type::ARRAY) throw Bad(What(what, "expected an array"));
    if (o.via.array.size > limit) throw Bad(What(what, "too many entries"));
    return o;
  }
  static std::string StrOf(const msgpack::object& o, const char* what) {
    if (o.type != msgpack::type::STR) throw Bad(What(what, "expected a string"));
    // The limit counts bytes, not characters, so text outside ASCII reaches it sooner. The error
    // text spells the number out and has to follow kMaxStringBytes.
    if (o.via.str.size > kMaxStringBytes) throw Bad(What(what, "longer than 256 bytes"));
    return std::string(o.via.str.ptr, o.via.str.size);
  }
  static float FloatOf(const msgpack::object& o, const char* what) {
    if (o.type != msgpack::type::FLOAT32 && o.type != msgpack::type::FLOAT64) throw Bad(What(what, "expected a float"));
    // msgpack-cxx stores both float formats as a double in f64, so one read serves the two.
    const double d = o.via.f64;
    // Tested before narrowing, because converting a double beyond the float range, such as 1e300,
    // is undefined. NaN and the infinities are refused too, so decoded floats are finite.
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) throw Bad(What(what, "not a finite float"));
    return static_cast<float>(d);
  }
  // Where the field is always a float (positions, rotations), an integer is read as one too.
  static float NumberOf(const msgpack::object& o, const char* what) {
    // Up to 2^24 = 16777216 a float holds each whole number exactly. 16777217 would be rounded, so
    // it is not taken here and falls through to FloatOf, which refuses integers.
    if (o.type == msgpack::type::POSITIVE_INTEGER && o.via.u64 <= (1u << 24)) return static_cast<float>(o.via.u64);
    if (o.type == msgpack::type::NEGATIVE_INTEGER && o.via.i64 >= -(1 << 24)) return static_cast<float>(o.via.i64);
    return FloatOf(o, what);
  }
  // The wire format decides the type: 1 becomes an int32_t and 1.0 a float, with no conversion
  // between them, hence FloatOf here and not NumberOf. Nil, bin, arrays and maps are refused, so
  // values do not nest.
  static Value ValueOf(const msgpack::object& o, const char* what) {
    switch (o.type) {
      case msgpack::type::POSITIVE_INTEGER:
      case msgpack::type::NEGATIVE_INTEGER: return static_cast<int32_t>(Integer(o, what, INT32_MIN, INT32_MAX));
      case msgpack::type::FLOAT32:
      case msgpack::type::FLOAT64: return FloatOf(o, what);
      case msgpack::type::BOOLEAN: return o.via.boolean;
      case msgpack::type::STR: return StrOf(o, what);
      default: throw Bad(What(what, "expected int, float, bool or string"));
    }
  }

  const msgpack::object& array_;
  size_t next_ = 0;
};

// The alternative of `Packet` whose type code is `type`.
template <class Packet, size_t I = 0> Packet ReadAlternative(PacketType type, Reader& reader) {
  // Steps through the variant's alternatives by recursion at compile time and ends here when none
  // has matched. A packet of the other direction ends here as well: type 64, Welcome, is unknown
  // when read as a ClientPacket.
  if constexpr (I == std::variant_size_v<Packet>) {
    throw Bad("unknown packet type " + std::to_string(static_cast<int>(type)));
  } else {
    using T = std::variant_alternative_t<I, Packet>;
    if (T::kType == type) return reader.Packet<T>();
    return ReadAlternative<Packet, I + 1>(type, reader);
  }
}

// Unpacks `bytes` as exactly one packet array of `Packet`'s direction.
template <class Packet> bool DecodeAs(std::string_view bytes, Packet& packet, std::string& error) {
  if (bytes.empty()) {
    error = "empty packet";
    return false;
  }
  // Tested before unpacking, so an oversized packet costs no parsing. The text spells out 4096 and
  // has to follow kMaxPacketBytes.
  if (bytes.size() > kMaxPacketBytes) {
    error = "packet of " + std::to_string(bytes.size()) + " bytes, over the limit of 4096";
    return false;
  }
  try {
    // Limits keep a hostile packet from asking for large allocations before it is read.
    const msgpack::unpack_limit limit(/*array=*/512, /*map=*/kMaxProperties, /*str=*/kMaxPacketBytes,
                                      /*bin=*/kMaxPacketBytes, /*ext=*/0, /*depth=*/4);
    // unpack moves this to the end of the first object. Three bytes of Destroy followed by one
    // stray byte leave it at 3 of 4, and the packet is refused.
    size_t offset = 0;
    // The handle owns the memory behind `o` and must live until the packet is read. The packet
    // itself keeps copies and does not depend on it.
    msgpack::object_handle handle = msgpack::unpack(bytes.data(), bytes.size(), offset, nullptr, nullptr, limit);
    if (offset != bytes.size()) throw Bad("trailing bytes after the packet");
    const msgpack::object& o = handle.get();
    if (o.type != msgpack::type::ARRAY || o.via.array.size == 0) throw Bad("expected a packet array");
    const msgpack::object& type = o.via.array.ptr[0];
    // The range is checked before the cast to the 8-bit PacketType; without it 265 would wrap to 9
    // and be read as a Destroy.
    if (type.type != msgpack::type::POSITIVE_INTEGER || type.via.u64 > 255) throw Bad("bad packet type");
    Reader reader(o);
    // Assigned only once the whole packet has been read, so a field that fails halfway leaves the
    // caller's packet as it was. On success `error` is not touched; the return value is what
    // tells.
    packet = ReadAlternative<Packet>(static_cast<PacketType>(type.via.u64), reader);
    return true;
  } catch (const msgpack::insufficient_bytes&) {
    // insufficient_bytes and Bad both derive from std::exception, so their handlers have to stand
    // before the general one to keep their own texts.
    error = "truncated";
  } catch (const Bad& e) {
    error = e.what();
  } catch (const std::exception& e) {  // msgpack's parse, size and depth errors
    // Exceeding an unpack limit ends here too: a map of 33 entries is stopped while unpacking,
    // before Reader's own count of properties is reached.
    error = std::string("not MessagePack (") + e.what() + ")";
  }
  return false;
}

}  // namespace

// The switch has no default, so a compiler can warn when a new Reason lacks its name. Numbers
// outside the enum, which Decode lets through, come out as "Unknown". The results are string
// literals and need no freeing.
const char* ReasonName(Reason reason) {
  switch (reason) {
    case Reason::None: return "None";
    case Reason::NoMatch: return "NoMatch";
    case Reason::RoomFull: return "RoomFull";
    case Reason::RoomClosed: return "RoomClosed";
    case Reason::RoomNotFound: return "RoomNotFound";
    case Reason::NameTaken: return "NameTaken";
    case Reason::NotInRoom: return "NotInRoom";
    case Reason::AlreadyInRoom: return "AlreadyInRoom";
    case Reason::NotAllowed: return "NotAllowed";
    case Reason::UnknownView: return "UnknownView";
    case Reason::BadViewId: return "BadViewId";
    case Reason::CacheFull: return "CacheFull";
    case Reason::BadValue: return "BadValue";
    case Reason::ProtocolMismatch: return "ProtocolMismatch";
    case Reason::ServerFull: return "ServerFull";
    case Reason::RateLimited: return "RateLimited";
    case Reason::Malformed: return "Malformed";
    case Reason::HandshakeMissing: return "HandshakeMissing";
    case Reason::ShuttingDown: return "ShuttingDown";
    case Reason::Timeout: return "Timeout";
    case Reason::RoomsExhausted: return "RoomsExhausted";
  }
  return "Unknown";
}

// The visit calls Packet with the concrete struct, whose kType supplies the type code, and each
// call gets a new Writer with an empty buffer.
std::string Encode(const ClientPacket& packet) {
  return std::visit([](const auto& p) { return Writer().Packet(p); }, packet);
}
std::string Encode(const ServerPacket& packet) {
  return std::visit([](const auto& p) { return Writer().Packet(p); }, packet);
}

// The type of `packet` selects the direction: only the alternatives of that variant are tried, so
// each end refuses packets meant for the other.
bool Decode(std::string_view bytes, ClientPacket& packet, std::string& error) { return DecodeAs(bytes, packet, error); }
bool Decode(std::string_view bytes, ServerPacket& packet, std::string& error) { return DecodeAs(bytes, packet, error); }

}  // namespace flipstick::net
