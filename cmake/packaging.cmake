# Installation and packages, included last from CMakeLists.txt:
#   cmake --install build --prefix P    P/bin/loadsplit, P/share/man/man1/loadsplit.1,
#                                       P/share/man/ru/man1/loadsplit.1 (doc/loadsplit.ru.1),
#                                       P/share/doc/loadsplit/{README,copyright,changelog}
#   (the Debian package holds both pages and the changelog gzipped instead)
#   cd build && cpack -G DEB            loadsplit_<version>_<arch>.deb (Debian)
#   cd build-windows && cpack -G ZIP    loadsplit-<version>-win32.zip (MinGW build)
# The README installed is the user's (doc/README.user, doc/README-windows.txt);
# README.md is the developer's and stays in the source tree.
#
# Packages are reproducible: the same commit gives the same bytes. The CI
# scripts set SOURCE_DATE_EPOCH to the commit's time for the build and for
# cpack: cpack gives every entry of the .deb (and its ar members) and of the
# zip that time, whatever the file's own, and MinGW's ld writes it as the
# time stamp of loadsplit.exe. gzip -n leaves names and times out of the
# compressed pages, and the modes are fixed below.
include(GNUInstallDirs)

# Modes fixed here rather than taken from the umask of whoever builds: the
# package must hold 0755 folders and programs, 0644 everything else.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(LOADSPLIT_FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

if(WIN32)
  # A zip unpacks into one folder, and the program is started from there:
  # the program and its papers sit side by side, with names Windows opens.
  # Its texts have Windows line ends (CR LF), so that every editor there shows
  # them as lines: README.txt (how to start the program and read its result),
  # COPYRIGHT.txt (the program's license) and THIRD-PARTY.txt (the notices of
  # the runtime libraries linked into loadsplit.exe).
  install(TARGETS loadsplit RUNTIME DESTINATION .)
  set(loadsplit_windows_texts ${CMAKE_CURRENT_BINARY_DIR}/windows-texts)
  # README.txt is Russian, then English: UTF-8 (the source's encoding) with a
  # byte order mark, which Notepad on every Windows the program runs on (Vista
  # and later) takes for UTF-8, whatever the system's language. Windows-1251, the
  # result file's encoding, would be read right only where the system's ANSI
  # code page is Windows-1251 (a Russian Windows), and Notepad's Encoding list
  # cannot choose it elsewhere. COPYRIGHT.txt and THIRD-PARTY.txt are ASCII.
  string(ASCII 239 187 191 loadsplit_utf8_bom)
  file(READ doc/README-windows.txt loadsplit_windows_readme)
  file(CONFIGURE OUTPUT ${loadsplit_windows_texts}/README.txt
       CONTENT "${loadsplit_utf8_bom}${loadsplit_windows_readme}" @ONLY NEWLINE_STYLE CRLF)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${CMAKE_CURRENT_SOURCE_DIR}/doc/README-windows.txt)
  configure_file(doc/copyright ${loadsplit_windows_texts}/COPYRIGHT.txt
                 @ONLY NEWLINE_STYLE CRLF)
  configure_file(doc/third-party-windows.txt ${loadsplit_windows_texts}/THIRD-PARTY.txt
                 @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${loadsplit_windows_texts}/README.txt ${loadsplit_windows_texts}/COPYRIGHT.txt
                ${loadsplit_windows_texts}/THIRD-PARTY.txt
          DESTINATION . PERMISSIONS ${LOADSPLIT_FILE_PERMISSIONS})
else()
  install(TARGETS loadsplit RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # A stripped install (cpack with CPACK_STRIP_FILES) also drops the
  # compiler's .comment section, as Debian's own packaging does.
  if(CMAKE_OBJCOPY)
    install(CODE "
      if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
          \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/loadsplit\"
          COMMAND_ERROR_IS_FATAL ANY)
      endif()")
  endif()

  # Debian links its programs with the relocations read-only and bound at
  # start; lintian notes a program that is not.
  target_link_options(loadsplit PRIVATE LINKER:-z,relro,-z,now)

  # Debian wants the manual page and the changelog compressed; a plain
  # install keeps them as they are, where man and a reader find them at once.
  # cpack sets LOADSPLIT_COMPRESS_DOCS (below), and the install compresses
  # them in its staging folder. -n keeps the name and time out of the
  # archive: the same text gives the same bytes.
  install(FILES doc/loadsplit.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
          PERMISSIONS ${LOADSPLIT_FILE_PERMISSIONS})
  # The Russian page (UTF-8), where man finds it for a Russian locale
  # (LANG=ru_RU.UTF-8), under the same name.
  install(FILES doc/loadsplit.ru.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/ru/man1
          RENAME loadsplit.1 PERMISSIONS ${LOADSPLIT_FILE_PERMISSIONS})
  # The package's version has no Debian revision, so it is a native package
  # and its changelog is changelog.gz, not changelog.Debian.gz.
  install(FILES doc/changelog DESTINATION ${CMAKE_INSTALL_DOCDIR}
          PERMISSIONS ${LOADSPLIT_FILE_PERMISSIONS})
  find_program(LOADSPLIT_GZIP gzip REQUIRED)
  install(CODE "
    if(LOADSPLIT_COMPRESS_DOCS)
      foreach(file ${CMAKE_INSTALL_MANDIR}/man1/loadsplit.1 ${CMAKE_INSTALL_MANDIR}/ru/man1/loadsplit.1
                   ${CMAKE_INSTALL_DOCDIR}/changelog)
        execute_process(COMMAND \"${LOADSPLIT_GZIP}\" -9nf
          \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${file}\" COMMAND_ERROR_IS_FATAL ANY)
      endforeach()
    endif()")
  # They are written by hand and name the version; a new version in
  # project() must reach them too. Looked at again whenever they change.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${CMAKE_CURRENT_SOURCE_DIR}/doc/changelog ${CMAKE_CURRENT_SOURCE_DIR}/doc/loadsplit.1
               ${CMAKE_CURRENT_SOURCE_DIR}/doc/loadsplit.ru.1)
  file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/doc/changelog loadsplit_changelog_top LIMIT_COUNT 1)
  if(NOT loadsplit_changelog_top MATCHES "^loadsplit \\(${PROJECT_VERSION}\\) ")
    message(WARNING "doc/changelog has no entry for ${PROJECT_VERSION} at its top")
  endif()
  # The Russian page is a translation of the English one, section for
  # section, option for option and item for item: a page that gains a
  # section (.SH), an entry (.TP) or an item (.IP) the other lacks has a
  # change still to be mirrored.
  foreach(page loadsplit.1 loadsplit.ru.1)
    file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/doc/${page} loadsplit_man_title REGEX "^\\.TH ")
    if(NOT loadsplit_man_title MATCHES "\"loadsplit ${PROJECT_VERSION}\"")
      message(WARNING "doc/${page}: its .TH line does not name loadsplit ${PROJECT_VERSION}")
    endif()
    file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/doc/${page} loadsplit_man_structure
         REGEX "^\\.(SH|TP|IP)( |$)")
    string(REGEX REPLACE "\\.(SH|TP|IP)[^;]*" "\\1" loadsplit_man_structure_${page}
           "${loadsplit_man_structure}")
  endforeach()
  if(NOT loadsplit_man_structure_loadsplit.1 STREQUAL loadsplit_man_structure_loadsplit.ru.1)
    message(WARNING "doc/loadsplit.ru.1 does not follow doc/loadsplit.1: their sections (.SH), "
                    "entries (.TP) and items (.IP) differ; mirror the change in the other page")
  endif()

  install(FILES doc/README.user DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME README
          PERMISSIONS ${LOADSPLIT_FILE_PERMISSIONS})
  install(FILES doc/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR}
          PERMISSIONS ${LOADSPLIT_FILE_PERMISSIONS})
endif()

set(CPACK_PACKAGE_NAME loadsplit)
set(CPACK_PACKAGE_VENDOR "The loadsplit developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "split numbered loads into two parts of equal mass")
set(CPACK_PACKAGE_DESCRIPTION
    "A console program that splits a set of numbered loads (masses in kg, three
decimals) into two parts of equal mass or, where that is impossible, of the
least possible difference. It reads the loads from <name>.txt and writes every
optimal division as a numbered solution block, followed by a report, into
<name>allold.txt, a CP1251 text with CR LF line ends.")
set(LOADSPLIT_MAINTAINER "The loadsplit developers <loadsplit@example.org>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT ${LOADSPLIT_MAINTAINER})
if(WIN32)
  set(CPACK_RESOURCE_FILE_README ${CMAKE_CURRENT_SOURCE_DIR}/doc/README-windows.txt)
else()
  set(CPACK_RESOURCE_FILE_README ${CMAKE_CURRENT_SOURCE_DIR}/doc/README.user)
endif()
set(CPACK_STRIP_FILES ON)
set(CPACK_CUSTOM_INSTALL_VARIABLES LOADSPLIT_COMPRESS_DOCS=TRUE)

# lintian (with --display-info --pedantic) leaves one note on the .deb:
#   I: hardening-no-fortify-functions usr/bin/loadsplit
# The program's memcpy, read and fread calls all write into buffers whose size
# the compiler cannot see, so -D_FORTIFY_SOURCE=2 turns none of them into a
# checked call (tried: no __*_chk symbol appears); lintian guesses from the
# plain calls alone.
if(NOT WIN32)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${LOADSPLIT_MAINTAINER})
  set(CPACK_DEBIAN_PACKAGE_SECTION math)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # Depends is worked out from the binary by dpkg-shlibdeps (dpkg-dev).
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()

include(CPack)
