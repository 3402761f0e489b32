# Prices carried into a revised tender and priced further in LibreOffice give
# the bid of prices typed by hand, byte for byte, in every bid format.
add_test(NAME integration_carry_prices
         COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/carry_prices.py $<TARGET_FILE:lvtab> $<TARGET_FILE:lvbid>)
set_tests_properties(integration_carry_prices PROPERTIES
  LABELS integration TIMEOUT 600 ENVIRONMENT "LC_ALL=C.UTF-8")
