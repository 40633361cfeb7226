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

// ---------------------------------------------------------------- writing

class Writer {
 public:
  Writer() : pack_(buffer_) {}

  Writer& Array(size_t n) { pack_.pack_array(static_cast<uint32_t>(n)); return *this; }
  Writer& Type(PacketType t) { pack_.pack_uint8(static_cast<uint8_t>(t)); return *this; }
  Writer& Int(int64_t v) { pack_.pack_int64(v); return *this; }
  Writer& Uint(uint64_t v) { pack_.pack_uint64(v); return *this; }
  // Always the float 32 format: msgpack-cxx's pack_float writes whole numbers as integers,
  // which would turn a float argument into an int on the other side.
  Writer& Float(float v) {
    uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    const char bytes[5] = {static_cast<char>(0xca), static_cast<char>(bits >> 24), static_cast<char>(bits >> 16),
                           static_cast<char>(bits >> 8), static_cast<char>(bits)};
    buffer_.write(bytes, sizeof bytes);
    return *this;
  }
  Writer& Bool(bool v) { v ? pack_.pack_true() : pack_.pack_false(); return *this; }
  Writer& Nil() { pack_.pack_nil(); return *this; }
  Writer& Str(std::string_view s) {
    pack_.pack_str(static_cast<uint32_t>(s.size()));
    pack_.pack_str_body(s.data(), static_cast<uint32_t>(s.size()));
    return *this;
  }
  Writer& Bin(std::string_view s) {
    pack_.pack_bin(static_cast<uint32_t>(s.size()));
    pack_.pack_bin_body(s.data(), static_cast<uint32_t>(s.size()));
    return *this;
  }
  Writer& Val(const Value& v) {
    std::visit([this](const auto& x) {
      using T = std::decay_t<decltype(x)>;
      if constexpr (std::is_same_v<T, int32_t>) Int(x);
      else if constexpr (std::is_same_v<T, float>) Float(x);
      else if constexpr (std::is_same_v<T, bool>) Bool(x);
      else Str(x);
    }, v);
    return *this;
  }
  Writer& Values(const std::vector<Value>& values) {
    Array(values.size());
    for (const Value& v : values) Val(v);
    return *this;
  }
  Writer& Props(const Properties& props) {
    pack_.pack_map(static_cast<uint32_t>(props.size()));
    for (const auto& [key, value] : props) Str(key).Val(value);
    return *this;
  }
  Writer& Strings(const std::vector<std::string>& list) {
    Array(list.size());
    for (const std::string& s : list) Str(s);
    return *this;
  }
  Writer& Ints(const std::vector<int32_t>& list) {
    Array(list.size());
    for (int32_t v : list) Int(v);
    return *this;
  }
  template <size_t N> Writer& Floats(const std::array<float, N>& a) {
    Array(N);
    for (float v : a) Float(v);
    return *this;
  }
  Writer& Records(const std::vector<MotionRecord>& records) {
    Array(records.size());
    for (const MotionRecord& r : records) Array(2).Int(r.viewId).Bin(r.bytes);
    return *this;
  }
  std::string Take() { return std::string(buffer_.data(), buffer_.size()); }

 private:
  msgpack::sbuffer buffer_;
  msgpack::packer<msgpack::sbuffer> pack_;
};

std::string Write(const Hello& p) { Writer w; w.Array(3).Type(PacketType::Hello).Uint(p.protocol).Str(p.gameVersion); return w.Take(); }
// The protocol 2 fields at the end are written only when set, so a protocol 1 node reads
// every packet a protocol 2 client sends it outside a handover.
std::string Write(const CreateRoom& p) {
  Writer w;
  w.Array(p.placed ? 8 : 7).Type(PacketType::CreateRoom).Str(p.name).Uint(p.maxPlayers).Props(p.properties)
      .Strings(p.lobbyProperties).Bool(p.open).Bool(p.visible);
  if (p.placed) w.Bool(true);
  return w.Take();
}
std::string Write(const JoinRoom& p) {
  Writer w;
  w.Array(p.ticket.empty() ? 2 : 3).Type(PacketType::JoinRoom).Str(p.name);
  if (!p.ticket.empty()) w.Str(p.ticket);
  return w.Take();
}
std::string Write(const JoinRandomRoom& p) {
  Writer w;
  w.Array(4).Type(PacketType::JoinRandomRoom).Props(p.expected).Uint(p.maxPlayers).Uint(static_cast<uint8_t>(p.mode));
  return w.Take();
}
std::string Write(const LeaveRoom&) { Writer w; w.Array(1).Type(PacketType::LeaveRoom); return w.Take(); }
std::string Write(const SetRoomProperties& p) {
  Writer w;
  w.Array(4).Type(PacketType::SetRoomProperties).Props(p.properties);
  p.open ? w.Bool(*p.open) : w.Nil();
  p.visible ? w.Bool(*p.visible) : w.Nil();
  return w.Take();
}
std::string Write(const SendMessage& p) {
  Writer w;
  w.Array(5).Type(PacketType::SendMessage).Int(p.viewId).Str(p.name).Values(p.arguments).Bool(p.buffered);
  return w.Take();
}
std::string Write(const Instantiate& p) {
  Writer w;
  w.Array(7).Type(PacketType::Instantiate).Int(p.viewId).Str(p.templatePath).Floats(p.position).Floats(p.rotation)
      .Uint(p.group).Bool(p.roomOwned);
  return w.Take();
}
std::string Write(const Destroy& p) { Writer w; w.Array(2).Type(PacketType::Destroy).Int(p.viewId); return w.Take(); }
std::string Write(const Motion& p) { Writer w; w.Array(3).Type(PacketType::Motion).Uint(p.sequence).Records(p.records); return w.Take(); }

std::string Write(const Welcome& p) { Writer w; w.Array(3).Type(PacketType::Welcome).Uint(p.protocol).Str(p.node); return w.Take(); }
std::string Write(const Refused& p) {
  Writer w; w.Array(3).Type(PacketType::Refused).Uint(static_cast<uint8_t>(p.reason)).Str(p.detail); return w.Take();
}
std::string Write(const Joined& p) {
  Writer w;
  w.Array(11).Type(PacketType::Joined).Str(p.room).Int(p.actor).Int(p.master).Uint(p.maxPlayers).Props(p.properties)
      .Strings(p.lobbyProperties).Bool(p.open).Bool(p.visible).Ints(p.actors).Bool(p.created);
  return w.Take();
}
std::string Write(const Failed& p) {
  Writer w;
  w.Array(5).Type(PacketType::Failed).Uint(static_cast<uint8_t>(p.operation)).Uint(static_cast<uint8_t>(p.reason))
      .Int(p.viewId).Str(p.detail);
  return w.Take();
}
std::string Write(const ActorJoined& p) { Writer w; w.Array(2).Type(PacketType::ActorJoined).Int(p.actor); return w.Take(); }
std::string Write(const ActorLeft& p) { Writer w; w.Array(2).Type(PacketType::ActorLeft).Int(p.actor); return w.Take(); }
std::string Write(const MasterChanged& p) { Writer w; w.Array(2).Type(PacketType::MasterChanged).Int(p.actor); return w.Take(); }
std::string Write(const RoomPropertiesChanged& p) {
  Writer w;
  w.Array(4).Type(PacketType::RoomPropertiesChanged).Props(p.properties).Bool(p.open).Bool(p.visible);
  return w.Take();
}
std::string Write(const Instantiated& p) {
  Writer w;
  w.Array(8).Type(PacketType::Instantiated).Int(p.viewId).Int(p.owner).Int(p.creator).Str(p.templatePath)
      .Floats(p.position).Floats(p.rotation).Uint(p.group);
  return w.Take();
}
std::string Write(const Destroyed& p) { Writer w; w.Array(2).Type(PacketType::Destroyed).Int(p.viewId); return w.Take(); }
std::string Write(const Message& p) {
  Writer w;
  w.Array(5).Type(PacketType::Message).Int(p.sender).Int(p.viewId).Str(p.name).Values(p.arguments);
  return w.Take();
}
std::string Write(const MotionRelay& p) {
  Writer w;
  w.Array(4).Type(PacketType::MotionRelay).Int(p.sender).Uint(p.sequence).Records(p.records);
  return w.Take();
}
std::string Write(const Left&) { Writer w; w.Array(1).Type(PacketType::Left); return w.Take(); }
std::string Write(const Handover& p) {
  Writer w;
  w.Array(4).Type(PacketType::Handover).Str(p.address).Str(p.room).Str(p.ticket);
  return w.Take();
}

// ---------------------------------------------------------------- reading

struct Bad : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Reads the fields of one packet array in order, each checked for its type and limits.
class Reader {
 public:
  Reader(const msgpack::object& array, size_t fields) : Reader(array, fields, fields) {}
  // A packet whose last fields came with a later protocol version and may be absent.
  Reader(const msgpack::object& array, size_t fewest, size_t most) : array_(array) {
    const size_t size = array.via.array.size;
    if (size < fewest || size > most)
      throw Bad("expected " + std::to_string(fewest == most ? fewest : most) + " fields, got " + std::to_string(size));
    next_ = 1;  // field 0 is the type
  }
  bool More() const { return next_ < array_.via.array.size; }

  int64_t Integer(const char* what, int64_t low, int64_t high) {
    const msgpack::object& o = Next();
    int64_t v = 0;
    if (o.type == msgpack::type::POSITIVE_INTEGER) {
      if (o.via.u64 > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) throw Bad(std::string(what) + ": out of range");
      v = static_cast<int64_t>(o.via.u64);
    } else if (o.type == msgpack::type::NEGATIVE_INTEGER) {
      v = o.via.i64;
    } else {
      throw Bad(std::string(what) + ": expected an integer");
    }
    if (v < low || v > high) throw Bad(std::string(what) + ": out of range");
    return v;
  }
  int32_t Int(const char* what) { return static_cast<int32_t>(Integer(what, INT32_MIN, INT32_MAX)); }
  uint32_t Uint(const char* what) { return static_cast<uint32_t>(Integer(what, 0, UINT32_MAX)); }
  uint8_t Byte(const char* what) { return static_cast<uint8_t>(Integer(what, 0, 255)); }
  bool Bool(const char* what) {
    const msgpack::object& o = Next();
    if (o.type != msgpack::type::BOOLEAN) throw Bad(std::string(what) + ": expected a bool");
    return o.via.boolean;
  }
  std::optional<bool> OptionalBool(const char* what) {
    if (Peek().type == msgpack::type::NIL) {
      ++next_;
      return std::nullopt;
    }
    return Bool(what);
  }
  std::string Str(const char* what) { return StrOf(Next(), what); }
  std::string Bin(const char* what, size_t limit) {
    const msgpack::object& o = Next();
    if (o.type != msgpack::type::BIN) throw Bad(std::string(what) + ": expected bin");
    if (o.via.bin.size > limit) throw Bad(std::string(what) + ": too long");
    return std::string(o.via.bin.ptr, o.via.bin.size);
  }
  float Float(const char* what) { return FloatOf(Next(), what); }
  template <size_t N> std::array<float, N> Floats(const char* what) {
    const msgpack::object& o = ArrayOf(Next(), what, N);
    if (o.via.array.size != N) throw Bad(std::string(what) + ": expected " + std::to_string(N) + " floats");
    std::array<float, N> a{};
    for (size_t i = 0; i < N; ++i) a[i] = NumberOf(o.via.array.ptr[i], what);
    return a;
  }
  std::vector<Value> Values(const char* what) {
    const msgpack::object& o = ArrayOf(Next(), what, kMaxArguments);
    std::vector<Value> values;
    for (uint32_t i = 0; i < o.via.array.size; ++i) values.push_back(ValueOf(o.via.array.ptr[i], "argument"));
    return values;
  }
  Properties Props(const char* what) {
    const msgpack::object& o = Next();
    if (o.type != msgpack::type::MAP) throw Bad(std::string(what) + ": expected a map");
    if (o.via.map.size > kMaxProperties) throw Bad(std::string(what) + ": too many entries");
    Properties props;
    for (uint32_t i = 0; i < o.via.map.size; ++i) {
      std::string key = StrOf(o.via.map.ptr[i].key, "property name");
      if (key.empty()) throw Bad(std::string(what) + ": empty property name");
      props[std::move(key)] = ValueOf(o.via.map.ptr[i].val, "property value");
    }
    return props;
  }
  std::vector<std::string> Strings(const char* what, size_t limit) {
    const msgpack::object& o = ArrayOf(Next(), what, limit);
    std::vector<std::string> list;
    for (uint32_t i = 0; i < o.via.array.size; ++i) list.push_back(StrOf(o.via.array.ptr[i], what));
    return list;
  }
  std::vector<int32_t> Ints(const char* what, size_t limit) {
    const msgpack::object& o = ArrayOf(Next(), what, limit);
    std::vector<int32_t> list;
    for (uint32_t i = 0; i < o.via.array.size; ++i) {
      const msgpack::object& e = o.via.array.ptr[i];
      if (e.type == msgpack::type::POSITIVE_INTEGER && e.via.u64 <= INT32_MAX) list.push_back(static_cast<int32_t>(e.via.u64));
      else if (e.type == msgpack::type::NEGATIVE_INTEGER && e.via.i64 >= INT32_MIN) list.push_back(static_cast<int32_t>(e.via.i64));
      else throw Bad(std::string(what) + ": expected 32-bit integers");
    }
    return list;
  }
  std::vector<MotionRecord> Records() {
    const msgpack::object& o = ArrayOf(Next(), "records", kMaxMotionRecords);
    std::vector<MotionRecord> records;
    for (uint32_t i = 0; i < o.via.array.size; ++i) {
      const msgpack::object& r = ArrayOf(o.via.array.ptr[i], "record", 2);
      if (r.via.array.size != 2) throw Bad("record: expected [view id, bin]");
      Reader fields(r);
      MotionRecord record;
      record.viewId = fields.Int("record view id");
      record.bytes = fields.Bin("record state", kMaxPacketBytes);
      records.push_back(std::move(record));
    }
    return records;
  }

 private:
  explicit Reader(const msgpack::object& pair) : array_(pair), next_(0) {}

  const msgpack::object& Peek() const { return array_.via.array.ptr[next_]; }
  const msgpack::object& Next() { return array_.via.array.ptr[next_++]; }

  static const msgpack::object& ArrayOf(const msgpack::object& o, const char* what, size_t limit) {
    if (o.type != msgpack::type::ARRAY) throw Bad(std::string(what) + ": expected an array");
    if (o.via.array.size > limit) throw Bad(std::string(what) + ": too many entries");
    return o;
  }
  static std::string StrOf(const msgpack::object& o, const char* what) {
    if (o.type != msgpack::type::STR) throw Bad(std::string(what) + ": expected a string");
    if (o.via.str.size > kMaxStringBytes) throw Bad(std::string(what) + ": longer than 256 bytes");
    return std::string(o.via.str.ptr, o.via.str.size);
  }
  static float FloatOf(const msgpack::object& o, const char* what) {
    if (o.type != msgpack::type::FLOAT32 && o.type != msgpack::type::FLOAT64) throw Bad(std::string(what) + ": expected a float");
    const double d = o.via.f64;
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) throw Bad(std::string(what) + ": not a finite float");
    return static_cast<float>(d);
  }
  // Where the field is always a float (positions, rotations), an integer is read as one too.
  static float NumberOf(const msgpack::object& o, const char* what) {
    if (o.type == msgpack::type::POSITIVE_INTEGER && o.via.u64 <= (1u << 24)) return static_cast<float>(o.via.u64);
    if (o.type == msgpack::type::NEGATIVE_INTEGER && o.via.i64 >= -(1 << 24)) return static_cast<float>(o.via.i64);
    return FloatOf(o, what);
  }
  static Value ValueOf(const msgpack::object& o, const char* what) {
    switch (o.type) {
      case msgpack::type::POSITIVE_INTEGER:
        if (o.via.u64 > INT32_MAX) throw Bad(std::string(what) + ": int out of 32-bit range");
        return static_cast<int32_t>(o.via.u64);
      case msgpack::type::NEGATIVE_INTEGER:
        if (o.via.i64 < INT32_MIN) throw Bad(std::string(what) + ": int out of 32-bit range");
        return static_cast<int32_t>(o.via.i64);
      case msgpack::type::FLOAT32:
      case msgpack::type::FLOAT64: return FloatOf(o, what);
      case msgpack::type::BOOLEAN: return o.via.boolean;
      case msgpack::type::STR: return StrOf(o, what);
      default: throw Bad(std::string(what) + ": expected int, float, bool or string");
    }
  }

  const msgpack::object& array_;
  size_t next_ = 0;
};

ClientPacket ReadClient(PacketType type, const msgpack::object& o) {
  switch (type) {
    case PacketType::Hello: {
      Reader r(o, 3);
      Hello p;
      p.protocol = r.Uint("protocol");
      p.gameVersion = r.Str("game version");
      return p;
    }
    case PacketType::CreateRoom: {
      Reader r(o, 7, 8);
      CreateRoom p;
      p.name = r.Str("room name");
      p.maxPlayers = r.Byte("max players");
      p.properties = r.Props("properties");
      p.lobbyProperties = r.Strings("lobby properties", kMaxLobbyProperties);
      p.open = r.Bool("open");
      p.visible = r.Bool("visible");
      if (r.More()) p.placed = r.Bool("placed");
      return p;
    }
    case PacketType::JoinRoom: {
      Reader r(o, 2, 3);
      JoinRoom p;
      p.name = r.Str("room name");
      if (r.More()) p.ticket = r.Str("ticket");
      return p;
    }
    case PacketType::JoinRandomRoom: {
      Reader r(o, 4);
      JoinRandomRoom p;
      p.expected = r.Props("expected properties");
      p.maxPlayers = r.Byte("max players");
      const uint8_t mode = r.Byte("matching mode");
      if (mode > static_cast<uint8_t>(MatchingMode::RandomMatching)) throw Bad("matching mode: unknown");
      p.mode = static_cast<MatchingMode>(mode);
      return p;
    }
    case PacketType::LeaveRoom: {
      Reader r(o, 1);
      return LeaveRoom{};
    }
    case PacketType::SetRoomProperties: {
      Reader r(o, 4);
      SetRoomProperties p;
      p.properties = r.Props("properties");
      p.open = r.OptionalBool("open");
      p.visible = r.OptionalBool("visible");
      return p;
    }
    case PacketType::SendMessage: {
      Reader r(o, 5);
      SendMessage p;
      p.viewId = r.Int("view id");
      p.name = r.Str("message name");
      p.arguments = r.Values("arguments");
      p.buffered = r.Bool("buffered");
      return p;
    }
    case PacketType::Instantiate: {
      Reader r(o, 7);
      Instantiate p;
      p.viewId = r.Int("view id");
      p.templatePath = r.Str("template path");
      p.position = r.Floats<3>("position");
      p.rotation = r.Floats<4>("rotation");
      p.group = r.Byte("group");
      p.roomOwned = r.Bool("room owned");
      return p;
    }
    case PacketType::Destroy: {
      Reader r(o, 2);
      return Destroy{r.Int("view id")};
    }
    case PacketType::Motion: {
      Reader r(o, 3);
      Motion p;
      p.sequence = r.Uint("sequence");
      p.records = r.Records();
      return p;
    }
    default: throw Bad("unknown packet type " + std::to_string(static_cast<int>(type)));
  }
}

ServerPacket ReadServer(PacketType type, const msgpack::object& o) {
  switch (type) {
    case PacketType::Welcome: {
      Reader r(o, 3);
      Welcome p;
      p.protocol = r.Uint("protocol");
      p.node = r.Str("node");
      return p;
    }
    case PacketType::Refused: {
      Reader r(o, 3);
      Refused p;
      p.reason = static_cast<Reason>(r.Byte("reason"));
      p.detail = r.Str("detail");
      return p;
    }
    case PacketType::Joined: {
      Reader r(o, 11);
      Joined p;
      p.room = r.Str("room");
      p.actor = r.Int("actor");
      p.master = r.Int("master");
      p.maxPlayers = r.Byte("max players");
      p.properties = r.Props("properties");
      p.lobbyProperties = r.Strings("lobby properties", kMaxLobbyProperties);
      p.open = r.Bool("open");
      p.visible = r.Bool("visible");
      p.actors = r.Ints("actors", 255);
      p.created = r.Bool("created");
      return p;
    }
    case PacketType::Failed: {
      Reader r(o, 5);
      Failed p;
      p.operation = static_cast<PacketType>(r.Byte("operation"));
      p.reason = static_cast<Reason>(r.Byte("reason"));
      p.viewId = r.Int("view id");
      p.detail = r.Str("detail");
      return p;
    }
    case PacketType::ActorJoined: { Reader r(o, 2); return ActorJoined{r.Int("actor")}; }
    case PacketType::ActorLeft: { Reader r(o, 2); return ActorLeft{r.Int("actor")}; }
    case PacketType::MasterChanged: { Reader r(o, 2); return MasterChanged{r.Int("actor")}; }
    case PacketType::RoomPropertiesChanged: {
      Reader r(o, 4);
      RoomPropertiesChanged p;
      p.properties = r.Props("properties");
      p.open = r.Bool("open");
      p.visible = r.Bool("visible");
      return p;
    }
    case PacketType::Instantiated: {
      Reader r(o, 8);
      Instantiated p;
      p.viewId = r.Int("view id");
      p.owner = r.Int("owner");
      p.creator = r.Int("creator");
      p.templatePath = r.Str("template path");
      p.position = r.Floats<3>("position");
      p.rotation = r.Floats<4>("rotation");
      p.group = r.Byte("group");
      return p;
    }
    case PacketType::Destroyed: { Reader r(o, 2); return Destroyed{r.Int("view id")}; }
    case PacketType::Message: {
      Reader r(o, 5);
      Message p;
      p.sender = r.Int("sender");
      p.viewId = r.Int("view id");
      p.name = r.Str("message name");
      p.arguments = r.Values("arguments");
      return p;
    }
    case PacketType::MotionRelay: {
      Reader r(o, 4);
      MotionRelay p;
      p.sender = r.Int("sender");
      p.sequence = r.Uint("sequence");
      p.records = r.Records();
      return p;
    }
    case PacketType::Left: { Reader r(o, 1); return Left{}; }
    case PacketType::Handover: {
      Reader r(o, 4);
      Handover p;
      p.address = r.Str("address");
      p.room = r.Str("room");
      p.ticket = r.Str("ticket");
      return p;
    }
    default: throw Bad("unknown packet type " + std::to_string(static_cast<int>(type)));
  }
}

// Unpacks `bytes` as exactly one packet array and hands it to `read`.
template <class Packet, class Read> bool DecodeWith(std::string_view bytes, Packet& packet, std::string& error, Read read) {
  if (bytes.empty()) {
    error = "empty packet";
    return false;
  }
  if (bytes.size() > kMaxPacketBytes) {
    error = "packet of " + std::to_string(bytes.size()) + " bytes, over the limit of 4096";
    return false;
  }
  try {
    // Limits keep a hostile packet from asking for large allocations before it is read.
    const msgpack::unpack_limit limit(/*array=*/512, /*map=*/kMaxProperties, /*str=*/kMaxPacketBytes,
                                      /*bin=*/kMaxPacketBytes, /*ext=*/0, /*depth=*/4);
    size_t offset = 0;
    msgpack::object_handle handle = msgpack::unpack(bytes.data(), bytes.size(), offset, nullptr, nullptr, limit);
    if (offset != bytes.size()) throw Bad("trailing bytes after the packet");
    const msgpack::object& o = handle.get();
    if (o.type != msgpack::type::ARRAY || o.via.array.size == 0) throw Bad("expected a packet array");
    const msgpack::object& type = o.via.array.ptr[0];
    if (type.type != msgpack::type::POSITIVE_INTEGER || type.via.u64 > 255) throw Bad("bad packet type");
    packet = read(static_cast<PacketType>(type.via.u64), o);
    return true;
  } catch (const msgpack::insufficient_bytes&) {
    error = "truncated";
  } catch (const Bad& e) {
    error = e.what();
  } catch (const std::exception& e) {  // msgpack's parse, size and depth errors
    error = std::string("not MessagePack (") + e.what() + ")";
  }
  return false;
}

}  // namespace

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

std::string Encode(const ClientPacket& packet) {
  return std::visit([](const auto& p) { return Write(p); }, packet);
}
std::string Encode(const ServerPacket& packet) {
  return std::visit([](const auto& p) { return Write(p); }, packet);
}

bool Decode(std::string_view bytes, ClientPacket& packet, std::string& error) {
  return DecodeWith(bytes, packet, error, ReadClient);
}
bool Decode(std::string_view bytes, ServerPacket& packet, std::string& error) {
  return DecodeWith(bytes, packet, error, ReadServer);
}

}  // namespace flipstick::net
