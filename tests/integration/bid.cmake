# The bid round trip: lvtab converts the example tender, LibreOffice prices
# it and saves it as .xlsx, lvbid --batch writes the bid, lvtab reads it back.
add_test(NAME integration_bid_roundtrip
         COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/bid_roundtrip.py test
                 $<TARGET_FILE:lvtab> $<TARGET_FILE:lvbid> ${CMAKE_SOURCE_DIR}/examples/ausschreibung.d83
                 $<TARGET_FILE:schema_check>)
set_tests_properties(integration_bid_roundtrip PROPERTIES
  LABELS integration TIMEOUT 600 ENVIRONMENT "LC_ALL=C.UTF-8")
