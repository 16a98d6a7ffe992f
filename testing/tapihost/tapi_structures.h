#pragma once
// The TAPI structures a provider fills (line and address capabilities, line, address and call
// status, call information) as the host prints them: field by field, each number by the names
// of its constants where TAPI gives them names, each variable part decoded (texts, device
// classes, call treatments, the forwarding entry). Tests compare fields by name; the demos
// print them.
#include <functional>
#include <string>
#include <vector>

#include "platform/tapi/tapi.h"

namespace zudazad::testing {

struct Field {
  std::string name;
  std::string value;
};
using Fields = std::vector<Field>;

// Each reads the structure and its variable parts from `bytes` as the provider filled them.
Fields DevCapsFields(const std::vector<BYTE>& bytes);
Fields AddressCapsFields(const std::vector<BYTE>& bytes);
Fields LineDevStatusFields(const std::vector<BYTE>& bytes);
Fields AddressStatusFields(const std::vector<BYTE>& bytes);
Fields CallStatusFields(const std::vector<BYTE>& bytes);
Fields CallInfoFields(const std::vector<BYTE>& bytes);

// The value of the field `name`; empty when there is none.
std::string FieldValue(const Fields& fields, const std::string& name);
// One "name = value" line per field.
std::string FieldLines(const Fields& fields);

// Asks for a structure as an application does: first with the fixed part only, then again
// with the size the provider said it needs. The result of the last call and the bytes.
struct Queried {
  LONG result = 0;
  std::vector<BYTE> bytes;
};
Queried QueryStructure(DWORD fixedSize, const std::function<LONG(void* structure)>& query);

}  // namespace zudazad::testing
