# Installation in the layout a Debian administrator expects, and the .deb
# that CPack builds from it (scripts/package; see docs/install.md).
#
#   <prefix>/bin           qvnrpt qvnstat mibsift PerfGraph qvnreg qvnsim
#   <prefix>/sbin          QVNSyslog (a system daemon: port 514, the system
#                          hive and the unit folder need root)
#   <prefix>/share/quorvane   reports/*.rpt, help/quorvane.html, defaults.reg
#   <prefix>/share/man     one page per program
#   <prefix>/share/bash-completion/completions
#   /lib/systemd/system/quorvane-syslog.service   (<prefix>/lib/... unless
#                          the prefix is /usr)
#   /var/lib/quorvane      INSTALLDIR: links to the report definitions and
#                          the help file; the job file, perfgraph.out and
#                          exports (web/) are written here
#
# The hive, the group and the writable folders are made by the package's
# postinst, which knows the /usr layout only.
include(GNUInstallDirs)

# /var/lib/quorvane for the prefix /usr; <prefix>/var/lib/quorvane for a
# private installation, which then needs no root.
set(QVN_STATE_DIR ${CMAKE_INSTALL_FULL_LOCALSTATEDIR}/lib/quorvane)
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(QVN_UNIT_INSTALL_DIR /lib/systemd/system)
else()
  set(QVN_UNIT_INSTALL_DIR ${CMAKE_INSTALL_PREFIX}/lib/systemd/system)
endif()
set(QVN_SBINDIR ${CMAKE_INSTALL_FULL_SBINDIR})
set(qvn_packaging ${PROJECT_SOURCE_DIR}/packaging)
set(qvn_staged ${CMAKE_BINARY_DIR}/packaging)

# Programs (PerfGraph installs itself with its report definitions).
install(TARGETS qvnrpt qvnstat mibsift qvnreg qvnsim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS QVNSyslog RUNTIME DESTINATION ${CMAKE_INSTALL_SBINDIR})

# Manual pages, compressed as Debian ships them (gzip -n: no time stamp).
set(QVN_MAN_PAGES qvnrpt.1 qvnstat.1 mibsift.1 PerfGraph.1 qvnreg.1 qvnsim.1 QVNSyslog.8)
set(qvn_man_outputs)
foreach(page ${QVN_MAN_PAGES})
  string(REGEX REPLACE ".*\\." "" section ${page})
  set(out ${qvn_staged}/man/${page}.gz)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${qvn_staged}/man
    COMMAND sh -c "gzip -9nc \"$1\" > \"$2\"" gzip ${PROJECT_SOURCE_DIR}/docs/man/${page} ${out}
    DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/${page}
    VERBATIM)
  list(APPEND qvn_man_outputs ${out})
  install(FILES ${out} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()

# The package's changelog, compressed the same way.
set(qvn_changelog ${qvn_staged}/changelog.Debian.gz)
add_custom_command(OUTPUT ${qvn_changelog}
  COMMAND sh -c "gzip -9nc \"$1\" > \"$2\"" gzip ${qvn_packaging}/debian/changelog.Debian ${qvn_changelog}
  DEPENDS ${qvn_packaging}/debian/changelog.Debian
  VERBATIM)
add_custom_target(qvn_packaging_files ALL DEPENDS ${qvn_man_outputs} ${qvn_changelog})
install(FILES ${qvn_changelog} ${qvn_packaging}/debian/copyright
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/quorvane)

# Bash completion: one script for all seven programs, found under each
# program's name by bash-completion's loader.
set(QVN_COMPLETED_PROGRAMS QVNSyslog qvnrpt qvnstat mibsift PerfGraph qvnreg qvnsim)
set(qvn_completion_dir ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions)
install(FILES ${qvn_packaging}/completion/quorvane DESTINATION ${qvn_completion_dir})
file(MAKE_DIRECTORY ${qvn_staged}/completion)
set(qvn_completion_links)
foreach(program ${QVN_COMPLETED_PROGRAMS})
  file(CREATE_LINK quorvane ${qvn_staged}/completion/${program} SYMBOLIC)
  list(APPEND qvn_completion_links ${qvn_staged}/completion/${program})
endforeach()
install(FILES ${qvn_completion_links} DESTINATION ${qvn_completion_dir})

# The receiver's unit, the same text that "QVNSyslog -install" writes for
# the installed program.
configure_file(${qvn_packaging}/debian/quorvane-syslog.service.in
               ${qvn_staged}/quorvane-syslog.service @ONLY)
install(FILES ${qvn_staged}/quorvane-syslog.service DESTINATION ${QVN_UNIT_INSTALL_DIR})

# The default settings, imported into the system hive by the postinst.
install(FILES ${qvn_packaging}/debian/defaults.reg DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/quorvane)

# INSTALLDIR: PerfGraph opens "<INSTALLDIR>/<report>.rpt" and the help file
# "<INSTALLDIR>/quorvane.html", and writes perfgraph.ini there. The read-only
# files stay in share/ and are linked into the state folder.
file(MAKE_DIRECTORY ${qvn_staged}/state)
file(GLOB qvn_reports RELATIVE ${PROJECT_SOURCE_DIR}/perfgraph/reports
     ${PROJECT_SOURCE_DIR}/perfgraph/reports/*.rpt)
set(qvn_state_links)
foreach(report ${qvn_reports})
  file(CREATE_LINK ${CMAKE_INSTALL_FULL_DATADIR}/quorvane/reports/${report}
       ${qvn_staged}/state/${report} SYMBOLIC)
  list(APPEND qvn_state_links ${qvn_staged}/state/${report})
endforeach()
if(TARGET qvn_perfgraph_windows)
  file(CREATE_LINK ${CMAKE_INSTALL_FULL_DATADIR}/quorvane/help/quorvane.html
       ${qvn_staged}/state/quorvane.html SYMBOLIC)
  list(APPEND qvn_state_links ${qvn_staged}/state/quorvane.html)
endif()
install(FILES ${qvn_state_links} DESTINATION ${QVN_STATE_DIR})

add_subdirectory(${PROJECT_SOURCE_DIR}/packaging)

# The .deb: one package (docs/install.md says why not two).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Quorvane maintainers <maintainers@quorvane.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "companion programs of the Quorvane network monitor")
# The extended description; CPack indents every line by one blank, so the
# list's lines, indented by one more, are shown as they stand.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Five programs that work beside the Quorvane network monitor, sharing its
registry settings and its log directory:
 - QVNSyslog receives syslog datagrams on UDP and keeps weekly log files,
   in a window, on the terminal or as a systemd service;
 - qvnrpt prints event detail reports and downtime summaries;
 - qvnstat prints daily and day-of-week performance reports;
 - mibsift extracts object identifiers and traps from SNMP MIB modules;
 - PerfGraph keeps report jobs and runs them to preview windows, export
   files and mail.
Two tools come with them: qvnreg, the registry tool, and qvnsim, a monitor
simulator that writes realistic weekly logs.")
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Beyond the libraries: Qt's platform plugins (offscreen, xcb), groupadd for
# the postinst, and a font for the report pictures and PDF files.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, passwd")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${qvn_packaging}/debian/postinst ${qvn_packaging}/debian/prerm ${qvn_packaging}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
include(CPack)
