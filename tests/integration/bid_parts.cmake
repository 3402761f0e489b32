# A tender with unit-price components and entries left to the bidder:
# LibreOffice computes the component formulas, the bidder's components,
# factors and entries are typed in and saved as .xlsx and .ods, and each
# .x84 lvbid writes validates and carries them all.
add_test(NAME integration_bid_parts
         COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/bid_parts.py
                 $<TARGET_FILE:lvtab> $<TARGET_FILE:lvbid> $<TARGET_FILE:x84_check>
                 ${CMAKE_SOURCE_DIR}/tests/data/gaebxml/anteile.x83)
set_tests_properties(integration_bid_parts PROPERTIES
  LABELS integration TIMEOUT 600 ENVIRONMENT "LC_ALL=C.UTF-8")
