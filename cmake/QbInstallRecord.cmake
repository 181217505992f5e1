# The install's record of what it wrote, and the uninstaller that removes exactly that.
#
# The first install rule (declared here, before every layer's) checks the prefix, the folders the
# install writes into, what lies below the suite's own folders, at the names it writes and beside
# its Qt applications, as the uninstall does (others may write a shared prefix), makes the prefix,
# notes which of those folders were already there, records what it is about to write and make, and
# has the rules between copy into a folder of its own; the last one (qb_install_record_finish,
# after every layer's) puts what they copied in place and writes PREFIX/share/qb318/installed-files.txt
# again: every file the install wrote (the manifest's), relative to the prefix so that a moved
# prefix still uninstalls, and each folder the install made, with a trailing "/". A folder that
# was there before, another program's in a shared prefix, is not the suite's. qb318-uninstall
# (bin/) reads it, and trusts it only while nobody but its owner may write it: the install writes
# it so, whatever the umask. qb318-install-record (tools/uninstall, built with what is installed)
# reads and writes it.

set(QB_INSTALL_RECORD ${QB_INSTALL_DATADIR}/installed-files.txt)
set(QB_INSTALL_FOLDERS_FILE ${CMAKE_BINARY_DIR}/qb_install_folders.txt)
set(QB_INSTALL_DIRECTORIES_FILE ${CMAKE_BINARY_DIR}/qb_install_directories.txt)
set(QB_INSTALL_FILES_FILE ${CMAKE_BINARY_DIR}/qb_install_files.txt)
set(QB_INSTALL_OWN_FILE ${CMAKE_BINARY_DIR}/qb_install_own.txt)
set(QB_INSTALL_QT_FILE ${CMAKE_BINARY_DIR}/qb_install_qt_programs.txt)
install(CODE "
  set(QB_RECORD_STEP begin)
  set(QB_RECORD \"${QB_INSTALL_RECORD}\")
  set(QB_FOLDERS_FILE \"${QB_INSTALL_FOLDERS_FILE}\")
  set(QB_DIRECTORIES_FILE \"${QB_INSTALL_DIRECTORIES_FILE}\")
  set(QB_FILES_FILE \"${QB_INSTALL_FILES_FILE}\")
  set(QB_OWN_FILE \"${QB_INSTALL_OWN_FILE}\")
  set(QB_QT_FILE \"${QB_INSTALL_QT_FILE}\")
  set(QB_RECORD_TOOL \"$<TARGET_FILE:qb318-install-record>\")
  include(\"${QB_CMAKE_DIR}/install_record.cmake\")" ALL_COMPONENTS)
# The servers the uninstaller (tools/uninstall) unregisters, the folders the install may make, and
# the rule that writes the record (the last install rule: called after every layer).
function(qb_install_record_finish)
  # The in-process servers: the installed modules that export the entry.
  get_property(installables GLOBAL PROPERTY QB_INSTALLABLES)
  set(servers "")
  foreach(target IN LISTS installables)
    get_target_property(exports ${target} QB_EXPORTS)
    if(exports AND "DllUnregisterServer" IN_LIST exports)
      string(APPEND servers " $<TARGET_FILE_NAME:${target}>")
    endif()
  endforeach()
  string(STRIP "${servers}" servers)
  target_compile_definitions(qb318-uninstall PRIVATE "QB_SERVERS=\"${servers}\"")

  # Every destination and the folders above it, up to the prefix.
  get_property(destinations GLOBAL PROPERTY QB_INSTALL_DESTINATIONS)
  list(APPEND destinations ${QB_INSTALL_DATADIR})
  set(folders "")
  foreach(dir IN LISTS destinations)
    while(dir AND NOT dir STREQUAL ".")
      list(APPEND folders ${dir})
      get_filename_component(dir ${dir} DIRECTORY)
    endwhile()
  endforeach()
  list(REMOVE_DUPLICATES folders)
  list(SORT folders)
  string(REPLACE ";" "\n" folders "${folders}")
  file(CONFIGURE OUTPUT ${QB_INSTALL_FOLDERS_FILE} CONTENT "${folders}\n")
  # What each DIRECTORY becomes and what it copies, a line each.
  get_property(directories GLOBAL PROPERTY QB_INSTALL_DIRECTORIES)
  string(REPLACE ";" "\n" directories "${directories}")
  file(CONFIGURE OUTPUT ${QB_INSTALL_DIRECTORIES_FILE} CONTENT "${directories}\n")
  # Every other file installed, by its path in the prefix.
  get_property(files GLOBAL PROPERTY QB_INSTALL_FILES)
  list(REMOVE_DUPLICATES files)
  string(REPLACE ";" "\n" files "${files}")
  file(GENERATE OUTPUT ${QB_INSTALL_FILES_FILE} CONTENT "${files}\n")
  # The suite's own folders, which hold nothing of anyone else's: what its programs load, its data
  # and each plug-in bundle.
  set(own ${QB_INSTALL_LIBDIR} ${QB_INSTALL_DATADIR})
  foreach(dir IN LISTS destinations)
    if(dir MATCHES "^${QB_INSTALL_VST3DIR}/([^/]+)")
      list(APPEND own ${QB_INSTALL_VST3DIR}/${CMAKE_MATCH_1})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES own)
  string(REPLACE ";" "\n" own "${own}")
  file(CONFIGURE OUTPUT ${QB_INSTALL_OWN_FILE} CONTENT "${own}\n")
  # The Qt applications (qb_qt_application): Qt looks for their plug-ins in the folders beside them.
  set(qt_programs "")
  foreach(target IN LISTS installables)
    get_target_property(qt_application ${target} QB_QT_APPLICATION)
    if(qt_application)
      get_target_property(destination ${target} QB_INSTALL_DESTINATION)
      list(APPEND qt_programs "${destination}/$<TARGET_FILE_NAME:${target}>")
    endif()
  endforeach()
  string(REPLACE ";" "\n" qt_programs "${qt_programs}")
  file(GENERATE OUTPUT ${QB_INSTALL_QT_FILE} CONTENT "${qt_programs}\n")

  install(CODE "
    set(QB_RECORD_STEP end)
    set(QB_RECORD \"${QB_INSTALL_RECORD}\")
    set(QB_FOLDERS_FILE \"${QB_INSTALL_FOLDERS_FILE}\")
    set(QB_DIRECTORIES_FILE \"${QB_INSTALL_DIRECTORIES_FILE}\")
    set(QB_RECORD_TOOL \"$<TARGET_FILE:qb318-install-record>\")
    include(\"${QB_CMAKE_DIR}/install_record.cmake\")" ALL_COMPONENTS)
  # What the main job builds to install has the tool too.
  set_property(GLOBAL APPEND PROPERTY QB_INSTALL_TOOLS qb318-install-record)
endfunction()
