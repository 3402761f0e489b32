# Every example tender priced in LibreOffice (well-formed prices, and one
# position each with four decimals, a text, a negative and no price), each
# workbook answered in all three bid formats, every bid read back by lvtab
# and compared with the workbook; every .x84 validates.
add_test(NAME integration_bid_formats
         COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/bid_formats.py
                 $<TARGET_FILE:lvtab> $<TARGET_FILE:lvbid> $<TARGET_FILE:schema_check>
                 ${CMAKE_SOURCE_DIR}/examples/ausschreibung.d83 ${CMAKE_SOURCE_DIR}/examples/ausschreibung.p83
                 ${CMAKE_SOURCE_DIR}/examples/ausschreibung.x83)
set_tests_properties(integration_bid_formats PROPERTIES
  LABELS integration TIMEOUT 900 ENVIRONMENT "LC_ALL=C.UTF-8")
