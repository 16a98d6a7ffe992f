#pragma once
// A COM failure carried as an exception: its HRESULT and its description text.
#include <exception>
#include <string>
#include <utility>

#include "platform/win_types.h"

class _com_error : public std::exception {
 public:
  explicit _com_error(HRESULT hr, std::string description = {})
      : m_hr(hr), m_description(std::move(description)) {}

  HRESULT Error() const noexcept { return m_hr; }
  const std::string& Description() const noexcept { return m_description; }
  const char* what() const noexcept override { return m_description.c_str(); }

 private:
  HRESULT m_hr;
  std::string m_description;
};
