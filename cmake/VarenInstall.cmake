# Where `cmake --install` (and the Debian package, which uses it) puts the program:
#   bin/varen-diagnostics, bin/varen-unitsim
#   share/applications, share/metainfo        the desktop entry and its AppStream metadata
#   share/icons/hicolor/<size>/apps            the application icon, SVG and PNG sizes
#   share/man/man1                             the manual pages of both programs
#   share/varen-diagnostics/help               the technicians' manual "Help Manual..." opens
#   share/varen-diagnostics/scenarios          the simulator's scenarios
# The manual is also built beside the program in the build tree (app/help), where the help
# action looks first, as it does beside an installed program.
set(VAREN_APP_ID example.rusk.VarenDiagnostics)

install(TARGETS varen-diagnostics varen-unitsim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/dist/linux/${VAREN_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/dist/linux/${VAREN_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/docs/man/varen-diagnostics.1
              ${PROJECT_SOURCE_DIR}/docs/man/varen-unitsim.1
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/tools/unitsim/scenarios/
  DESTINATION ${VAREN_INSTALLED_DATA_DIR}/scenarios FILES_MATCHING PATTERN "*.json")

# Icons: the SVG as drawn, and the PNG sizes desktops ask for, drawn by the build's rasteriser.
set(icon_source ${PROJECT_SOURCE_DIR}/app/icons/varen-logo.svg)
install(FILES ${icon_source} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
  RENAME varen-diagnostics.svg)
set(desktop_icons "")
foreach(size 16 24 32 48 64 128 256)
  set(png ${CMAKE_BINARY_DIR}/dist/icons/${size}x${size}/varen-diagnostics.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/dist/icons/${size}x${size}
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
            $<TARGET_FILE:varen-svgrasteriser> ${icon_source} ${png} ${size} png
    DEPENDS varen-svgrasteriser ${icon_source}
    COMMENT "Drawing the ${size} px desktop icon")
  list(APPEND desktop_icons ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(desktop_icons ALL DEPENDS ${desktop_icons})

# The manual: Markdown chapters printed to PDF with Debian's python3-markdown and weasyprint.
# AUTO builds it when both are there; ON (the package) insists; OFF skips it (the help action
# then stays silent, as it does whenever the manual is missing).
set(VAREN_BUILD_MANUAL AUTO CACHE STRING "Build the PDF manual: AUTO, ON or OFF")
set(manual_pdf ${CMAKE_BINARY_DIR}/app/help/${VAREN_MANUAL_FILE})
find_program(VAREN_DEBIAN_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
set(manual_tools_found FALSE)
if(VAREN_DEBIAN_PYTHON)
  execute_process(COMMAND ${VAREN_DEBIAN_PYTHON} -c "import markdown, weasyprint"
    RESULT_VARIABLE manual_tools_missing OUTPUT_QUIET ERROR_QUIET)
  if(manual_tools_missing EQUAL 0)
    set(manual_tools_found TRUE)
  endif()
endif()
if(VAREN_BUILD_MANUAL STREQUAL "ON" AND NOT manual_tools_found)
  message(FATAL_ERROR "The manual needs /usr/bin/python3 with python3-markdown and weasyprint")
endif()
if(manual_tools_found AND NOT VAREN_BUILD_MANUAL STREQUAL "OFF")
  file(GLOB manual_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/manual/*.md
    ${PROJECT_SOURCE_DIR}/docs/manual/manual.css ${PROJECT_SOURCE_DIR}/docs/manual/images/*.png)
  add_custom_command(OUTPUT ${manual_pdf}
    COMMAND ${VAREN_DEBIAN_PYTHON} ${PROJECT_SOURCE_DIR}/scripts/build-manual.py
            ${PROJECT_SOURCE_DIR}/docs/manual ${manual_pdf}
    DEPENDS ${manual_sources} ${PROJECT_SOURCE_DIR}/scripts/build-manual.py
    COMMENT "Printing the manual")
  add_custom_target(manual ALL DEPENDS ${manual_pdf})
  install(FILES ${manual_pdf} DESTINATION ${VAREN_INSTALLED_DATA_DIR}/help)
else()
  message(STATUS "The PDF manual is not built (python3-markdown and weasyprint are needed)")
endif()
