#pragma once
// The name of a C++ type as written in the source ("lv::XmlError"), for
// messages that name the kind of a failure.
#include <string>
#include <typeinfo>

namespace lv {

std::string typeName(const std::type_info& type);

}  // namespace lv
