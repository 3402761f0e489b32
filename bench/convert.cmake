# Synthetic GAEB generator and the conversion benchmark (see convert_bench.cpp).
add_library(lv_gaebgen STATIC ${CMAKE_CURRENT_LIST_DIR}/gaebgen.cpp)
target_include_directories(lv_gaebgen PUBLIC ${CMAKE_CURRENT_LIST_DIR})

add_executable(gaebgen ${CMAKE_CURRENT_LIST_DIR}/gaebgen_main.cpp)
target_link_libraries(gaebgen PRIVATE lv_gaebgen)

add_executable(bench_convert ${CMAKE_CURRENT_LIST_DIR}/convert_bench.cpp)
target_link_libraries(bench_convert PRIVATE lv_gaebgen lv_converter PkgConfig::XLSXWRITER)
