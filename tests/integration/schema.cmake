# schema_check validates the workbooks and GAEB DA XML files the integration
# tests write against the published schemas in ../shared/reference/.
add_executable(schema_check ${CMAKE_CURRENT_LIST_DIR}/schema_check.cpp)
target_link_libraries(schema_check PRIVATE PkgConfig::LIBXML2 PkgConfig::LIBZIP)
target_include_directories(schema_check PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_compile_definitions(schema_check PRIVATE LV_REFERENCE_DIR="${LV_REFERENCE_DIR}")
