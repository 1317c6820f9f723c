# What an installation holds beside the programs (which src/ installs): the AppStream metadata,
# the manual pages and, for the Debian package, its copyright and changelog; and the package
# itself, made by `cpack -G DEB` (scripts/package).

install(FILES ${CMAKE_SOURCE_DIR}/data/org.yolvi.Yolvi.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Manual pages and the changelog are installed compressed, as Debian has them. The manual pages
# are written in Korean (data/man/ko) and translated into English (data/man), which is the
# default; the Korean ones go where man finds them for a Korean locale.
find_program(YOLVI_GZIP gzip REQUIRED)
set(yolvi_compressed)
set(yolvi_man_pages yolvi.1 yolvi-cli.1 yolvi-signin.1)
set(yolvi_compressed_sources data/debian/changelog)
foreach(page ${yolvi_man_pages})
  list(APPEND yolvi_compressed_sources data/man/${page} data/man/ko/${page})
endforeach()
foreach(source ${yolvi_compressed_sources})
  # data/man/ko/yolvi.1 -> compressed/ko/yolvi.1.gz
  string(REGEX REPLACE "^data/(man/|debian/)?" "" relative ${source})
  get_filename_component(folder ${relative} DIRECTORY)
  set(output ${CMAKE_BINARY_DIR}/compressed/${relative}.gz)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/compressed/${folder}
    COMMAND ${YOLVI_GZIP} -9 -n -c ${CMAKE_SOURCE_DIR}/${source} > ${output}
    DEPENDS ${CMAKE_SOURCE_DIR}/${source} VERBATIM)
  list(APPEND yolvi_compressed ${output})
endforeach()
add_custom_target(yolvi_compressed_docs ALL DEPENDS ${yolvi_compressed})
list(TRANSFORM yolvi_man_pages APPEND .gz OUTPUT_VARIABLE yolvi_man_files)
list(TRANSFORM yolvi_man_files PREPEND ${CMAKE_BINARY_DIR}/compressed/ OUTPUT_VARIABLE yolvi_english_pages)
list(TRANSFORM yolvi_man_files PREPEND ${CMAKE_BINARY_DIR}/compressed/ko/ OUTPUT_VARIABLE yolvi_korean_pages)
install(FILES ${yolvi_english_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${yolvi_korean_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/ko/man1)
install(FILES ${CMAKE_SOURCE_DIR}/data/debian/copyright ${CMAKE_BINARY_DIR}/compressed/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/yolvi)

set(CPACK_PACKAGE_NAME yolvi)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Yolvi developers")
set(CPACK_PACKAGE_CONTACT "The Yolvi developers <developers@yolvi.net>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "synced lyrics of the song the music player plays")
set(CPACK_PACKAGE_DESCRIPTION "Yolvi shows a small translucent floating window that follows whatever
the music player plays (any player that speaks MPRIS): the line being sung
between the line before and the line after, in step with the play position.
Timed lyrics come from LRC files beside the audio files, lyrics tags, two
lyrics services and the open LRCLIB database. A search panel asks several
lyrics and artwork sources at once and writes the chosen lyrics or cover
into the audio file. yolvi-cli does the same from a terminal.")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so dpkg-shlibdeps cannot see them: Qt's SVG plugin (the icon is an SVG)
# and libcurl, opened at the first request.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6, libcurl4")
# The keyring (gnome-keyring or any Secret Service) keeps the logins; mpv is one player to follow.
# MeCab's dictionary gives Japanese kanji their readings in the romanized line; without it
# only kana are read. Qt's Wayland plugin is needed only to run natively on Wayland (Yolvi runs
# under XWayland by default).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring | kwalletmanager, fonts-nanum, mecab-ipadic-utf8")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "mpv, mpv-mpris, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://yolvi.net")
include(CPack)
