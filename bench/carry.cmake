# Carrying the prices of a priced workbook into a tender of the same size,
# against the conversion alone (see carry_bench.cpp).
add_executable(bench_carry ${CMAKE_CURRENT_LIST_DIR}/carry_bench.cpp)
target_link_libraries(bench_carry PRIVATE lv_gaebgen lv_carry)
