#include "csta/msg/operation_table.h"

#include <array>
#include <typeinfo>

#include "csta/msg/operation_types.h"
#include "csta/runtime/asn.h"

namespace CSTA3V6 {
namespace {

template <class T>
AsnType* Create() {
  return new T;
}

// A type without a BEnc of its own is an untagged CHOICE result: the chosen alternative's tag
// stands directly in the result, so its content encoder writes the whole value.
template <class T>
AsnLen Encode(const AsnType& value, AsnBuf& b) {
  const T& v = static_cast<const T&>(value);
  if constexpr (requires { v.BEnc(b); }) {
    return v.BEnc(b);
  } else {
    return v.BEncContent(b);
  }
}

template <class T>
void Decode(AsnType& value, AsnBuf& b, AsnLen& bytesDecoded, DecodeEnv& env) {
  static_cast<T&>(value).BDec(b, bytesDecoded, env);
}

template <class T>
void Assign(AsnType& to, const AsnType& from) {
  static_cast<T&>(to) = static_cast<const T&>(from);
}

template <class T>
bool Holds(const AsnType& value) {
  return typeid(value) == typeid(T);
}

template <class T>
constexpr OpenTypeOps kOps{&Create<T>, &Encode<T>, &Decode<T>, &Assign<T>, &Holds<T>};

constexpr std::int32_t kTableSize = 512;  // operation values 1..511
using Table = std::array<const OpenTypeOps*, kTableSize>;

// Evaluated while compiling: a value outside 1..511 or bound twice stops the build.
constexpr void Bind(Table& t, std::int32_t value, const OpenTypeOps* ops) {
  if (value < 1 || value >= kTableSize) throw "operation value outside 1..511";
  if (t[static_cast<std::size_t>(value)] != nullptr) throw "operation value bound twice";
  t[static_cast<std::size_t>(value)] = ops;
}

// Rows whose type is not built yet, and operations without a result, bind nothing.
#define CSTA_ARGUMENT_PENDING(value, Type)
#define CSTA_RESULT_PENDING(value, Type)
#define CSTA_NO_RESULT(value)

constexpr Table MakeArgumentTable() {
  Table t{};
#define CSTA_ARGUMENT(value, Type) Bind(t, value, &kOps<Type>);
#define CSTA_RESULT(value, Type)
#include "csta/msg/operation_bindings.inc"
#undef CSTA_ARGUMENT
#undef CSTA_RESULT
  return t;
}

constexpr Table MakeResultTable() {
  Table t{};
#define CSTA_ARGUMENT(value, Type)
#define CSTA_RESULT(value, Type) Bind(t, value, &kOps<Type>);
#include "csta/msg/operation_bindings.inc"
#undef CSTA_ARGUMENT
#undef CSTA_RESULT
  return t;
}

#undef CSTA_ARGUMENT_PENDING
#undef CSTA_RESULT_PENDING
#undef CSTA_NO_RESULT

constexpr Table kArguments = MakeArgumentTable();
constexpr Table kResults = MakeResultTable();

const OpenTypeOps* Lookup(const Table& table, std::int32_t value) {
  if (value < 1 || value >= kTableSize) return nullptr;
  return table[static_cast<std::size_t>(value)];
}

}  // namespace

const OpenTypeOps* ArgumentOps(std::int32_t operationValue) {
  return Lookup(kArguments, operationValue);
}

const OpenTypeOps* ResultOps(std::int32_t operationValue) {
  return Lookup(kResults, operationValue);
}

}  // namespace CSTA3V6
