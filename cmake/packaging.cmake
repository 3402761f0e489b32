# Debian package of both programs (scripts/package.sh): cpack -G DEB packs
# what `cmake --install` puts under the prefix, i.e. lvtab and lvbid, the
# manual beside them, the desktop files and the GAEB MIME types.
# Debian's own triggers (shared-mime-info for /usr/share/mime/packages,
# desktop-file-utils for /usr/share/applications) refresh the MIME and
# desktop databases, so the package needs no maintainer scripts.

set(LV_PACKAGE_MAINTAINER "lvtab/lvbid maintainers <maintainers@users.noreply.c-seed-eeeee5ca.example>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_PACKAGE_NAME lvtab)
set(CPACK_PACKAGE_VENDOR "lvtab/lvbid")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${LV_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${LV_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The first line is the synopsis, the rest the long description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[GAEB: Ausschreibung zu Arbeitsmappe, Angebot / tender to workbook, bid
lvtab wandelt ein Leistungsverzeichnis im Format GAEB 90 (.d81-.d84) in eine
Arbeitsmappe (.xlsx) zum Bepreisen um. lvbid schreibt aus der bepreisten
Mappe die Angebotsdatei (GAEB 90 .d84 oder GAEB 2000 .p84). Beide Programme
haben ein Fenster (Qt 6) und einen Stapelbetrieb (--batch); Excel wird
nicht gebraucht.

lvtab converts a GAEB 90 bill of quantities (.d81-.d84) into an .xlsx
workbook for pricing. lvbid writes the bid file (GAEB 90 .d84 or GAEB 2000
.p84) from the priced workbook. Both programs have a Qt 6 window and a
batch mode (--batch); Excel is not needed.]=])

# The library dependencies come from the linked shared libraries.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Not linked, but loaded at run time: without a platform plugin no window
# opens.
if(LV_BUILD_GUI)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
endif()
# The windows open the manual and workbooks with xdg-open; German texts of
# Qt's standard buttons; the sans serif the windows are laid out for.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, shared-mime-info, qt6-translations-l10n, fonts-liberation2")

include(CPack)
