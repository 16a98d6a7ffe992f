#pragma once
// The column members of a table class and their binding, written once per table as a list
// X(kind, column) in binding order: the member is m_<column>, bound as "[<column>]" with
// RFX_<kind>.
#include <cstdint>
#include <string>

#include "platform/mfc/afx_string.h"
#include "platform/odbc/db_time.h"
#include "platform/odbc/recordset.h"
#include "platform/win_types.h"

namespace config::columns {

using Long = LONG;
using Int = int;
using Byte = uint8_t;
using Bool = BOOL;  // 0 or 1
using Double = double;
using Text = CString;
using Date = odbc::DbTime;

inline void SetDate(odbc::DbTime& member, odbc::DbTime value) { member = value; }
template <class T>
void SetDate(T&, odbc::DbTime) {}

}  // namespace config::columns

#define ZDZ_COLUMN_MEMBER(kind, name) ::config::columns::kind m_##name{};
#define ZDZ_COLUMN_BIND(kind, name) RFX_##kind(pFX, "[" #name "]", m_##name);
#define ZDZ_COLUMN_COPY(kind, name) m_##name = other.m_##name;
#define ZDZ_COLUMN_DATE(kind, name) ::config::columns::SetDate(m_##name, when);
#define ZDZ_COLUMN_COUNT(kind, name) +1

// Constructor on a database (every date member set to dates), copy constructor and assignment
// of the columns, destructor and DoFieldExchange of a table class.
#define ZDZ_TABLE_CLASS_BASICS(Class, Base, COLUMNS, dates) \
  Class::Class(CDatabase* pDatabase) : Base(pDatabase) {    \
    m_nFields = 0 COLUMNS(ZDZ_COLUMN_COUNT);                \
    m_nDefaultType = dynaset;                               \
    const odbc::DbTime when = (dates);                      \
    COLUMNS(ZDZ_COLUMN_DATE)                                \
  }                                                         \
  Class::~Class() = default;                                \
  void Class::DoFieldExchange(CFieldExchange* pFX) {        \
    pFX->SetFieldType(CFieldExchange::outputColumn);        \
    COLUMNS(ZDZ_COLUMN_BIND)                                \
  }

#define ZDZ_TABLE_CLASS_COPY(Class, Base, COLUMNS)                                             \
  Class::Class(const Class& other)                                                             \
      : Base(nullptr){COLUMNS(ZDZ_COLUMN_COPY)} Class & Class::operator=(const Class& other) { \
    if (this != &other) {                                                                      \
      COLUMNS(ZDZ_COLUMN_COPY)                                                                 \
    }                                                                                          \
    return *this;                                                                              \
  }
