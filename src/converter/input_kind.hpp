#pragma once
// The input formats the converter tells apart. The numbers are the ones the
// format detection has always reported (0 none, 90, 2000, 2010).
namespace lv {

enum class InputKind : int { None = 0, Gaeb90 = 90, Gaeb2000 = 2000, GaebXml = 2010 };

}  // namespace lv
