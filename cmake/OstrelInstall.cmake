# Where `cmake --install` puts things, by component: "ostrel" (the terminal
# program and the tools, usable on a board without a display) and
# "ostrel-gui" (the desktop window, which pulls in Qt). Programs that another
# folder may not build yet are guarded, so the rules hold as the tree grows.
include(GNUInstallDirs)

set(OSTREL_ICON ${PROJECT_SOURCE_DIR}/data/ostrel.svg)

install(TARGETS ostrel ostrel-sim ostrel-event RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ostrel)
install(FILES ${OSTREL_DATA_FILES} DESTINATION ${CMAKE_INSTALL_DATADIR}/ostrel COMPONENT ostrel)

if(TARGET ostrel-ctl)
  install(TARGETS ostrel-ctl RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ostrel)
  install(FILES ${PROJECT_SOURCE_DIR}/data/ostrel-ctl.bash RENAME ostrel-ctl
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions COMPONENT ostrel)
endif()

if(TARGET ostrel-gui)
  install(TARGETS ostrel-gui RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ostrel-gui)
  install(FILES ${PROJECT_SOURCE_DIR}/data/ostrel-gui.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT ostrel-gui)
  if(EXISTS ${OSTREL_ICON})
    install(FILES ${OSTREL_ICON} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
            COMPONENT ostrel-gui)
  endif()
endif()

# A program's page goes with the program.
foreach(page IN LISTS OSTREL_MAN_PAGES)
  if(page STREQUAL "ostrel-gui")
    set(component ostrel-gui)
  else()
    set(component ostrel)
  endif()
  if(TARGET ${page})
    install(FILES ${OSTREL_MAN_DIR}/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
  endif()
endforeach()
