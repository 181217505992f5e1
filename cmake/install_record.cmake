# Run by the install (cmake/QbInstallRecord.cmake) as its first rule (QB_RECORD_STEP begin) and
# its last (end), in the scope of cmake_install.cmake: the two share the QB_RECORD_* variables.
#   QB_RECORD            the record, relative to the prefix
#   QB_FOLDERS_FILE      the install's destinations and the folders above them, to the prefix
#   QB_DIRECTORIES_FILE  what each folder the install copies whole becomes, and its source, a line
#                        each
#   QB_FILES_FILE        every other file the install writes, relative to the prefix (begin)
#   QB_OWN_FILE          the suite's own folders, relative to the prefix (begin)
#   QB_QT_FILE           the Qt applications the install writes, relative to the prefix (begin)
#   QB_RECORD_TOOL       qb318-install-record, which checks the prefix and reads and writes the
#                        record there: others may write a shared prefix, and a script can neither
#                        open a file without following a link nor keep a folder it checked from
#                        being swapped.
cmake_policy(VERSION 3.25)
# The first step had CMake copy into a folder of its own (DESTDIR); the last one puts what it copied
# in place, below DESTDIR as it was given.
if(QB_RECORD_STEP STREQUAL "end" AND DEFINED QB_RECORD_STAGE)
  set(ENV{DESTDIR} "${QB_RECORD_DESTDIR}")
endif()
# qb_refuse(WHY): stops the install, WHY on a line of its own (a path in it unbroken).
function(qb_refuse why)
  message("stopped: ${why}")
  message(FATAL_ERROR "The install stopped before it installed anything (why is said above).")
endfunction()
# The install's steps in CMake take a ';' for the end of one path and the start of another, and a
# '[' or ']' for brackets that join list items (one that is never closed joins all that follow); CMake
# turns a '\' in a path into a '/'. All would go astray: checked where nothing is made yet, not even
# the folders CMake makes on its own.
set(qb_given "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(qb_held "")
foreach(qb_char IN ITEMS ";" "[" "]" "\\")
  string(FIND "${qb_given}" "${qb_char}" qb_at)
  if(NOT qb_at EQUAL -1)
    string(APPEND qb_held " and a '${qb_char}'")
  endif()
endforeach()
if(NOT qb_held STREQUAL "")
  string(SUBSTRING "${qb_held}" 5 -1 qb_held)
  string(CONCAT qb_why "${qb_given} holds ${qb_held}, which the install's steps in CMake cannot carry in "
    "a path (they split or join paths at ';', '[' and ']', and take a '\\' for a '/'): install into a "
    "prefix, and DESTDIR, without them; nothing was installed")
  qb_refuse("${qb_why}")
endif()
# A '..' is resolved by each step on its own (CMake's through what lies before it, a link among
# them; a name as given, collapsed): the folders checked would not be those written into.
if("/$ENV{DESTDIR}/" MATCHES "/\\.\\./" OR "/${CMAKE_INSTALL_PREFIX}/" MATCHES "/\\.\\./")
  string(CONCAT qb_why "${qb_given} holds a '..' component: name the prefix and DESTDIR without one, "
    "then install again; nothing was installed")
  qb_refuse("${qb_why}")
endif()
# CMake trims a trailing '/' from the prefix: '/' becomes "".
set(qb_prefix "${CMAKE_INSTALL_PREFIX}")
if(qb_prefix STREQUAL "")
  set(qb_prefix /)
endif()
get_filename_component(qb_prefix "${qb_prefix}" ABSOLUTE)
get_filename_component(qb_root "$ENV{DESTDIR}${qb_prefix}" ABSOLUTE)
# The prefix and the root as the start of a path below them.
set(qb_below_prefix "${qb_prefix}/")
set(qb_below_root "${qb_root}/")
if(qb_prefix STREQUAL "/")
  set(qb_below_prefix /)
endif()
if(qb_root STREQUAL "/")
  set(qb_below_root /)
endif()
if(NOT EXISTS "${QB_RECORD_TOOL}")
  message(FATAL_ERROR "${QB_RECORD_TOOL} is not built: build qb_installables (or all), then install again")
endif()

if(QB_RECORD_STEP STREQUAL "begin")
  # Every folder the install writes into: its destinations, those on the way, and the folders
  # inside what it copies whole (the build made them); every file it writes, those among them.
  file(STRINGS "${QB_FOLDERS_FILE}" QB_RECORD_FOLDERS)
  file(STRINGS "${QB_FILES_FILE}" qb_files)
  file(STRINGS "${QB_OWN_FILE}" qb_own)
  file(STRINGS "${QB_QT_FILE}" qb_qt_programs)
  file(STRINGS "${QB_DIRECTORIES_FILE}" qb_directories)
  while(qb_directories)
    list(POP_FRONT qb_directories qb_into qb_source)
    list(APPEND QB_RECORD_FOLDERS "${qb_into}")
    file(GLOB_RECURSE qb_inside LIST_DIRECTORIES true RELATIVE "${qb_source}" "${qb_source}/*")
    foreach(qb_entry IN LISTS qb_inside)
      if(IS_DIRECTORY "${qb_source}/${qb_entry}")
        list(APPEND QB_RECORD_FOLDERS "${qb_into}/${qb_entry}")
      else()
        list(APPEND qb_files "${qb_into}/${qb_entry}")
      endif()
    endforeach()
  endwhile()
  list(REMOVE_DUPLICATES QB_RECORD_FOLDERS)
  list(REMOVE_DUPLICATES qb_files)
  # The folders that are there now, before the tool makes any.
  set(qb_there "")
  foreach(qb_dir IN LISTS QB_RECORD_FOLDERS)
    if(IS_DIRECTORY "${qb_below_root}${qb_dir}")
      list(APPEND qb_there "${qb_dir}")
    endif()
  endforeach()
  # Before anything is installed, the tool stops the install at a folder from / to the prefix or
  # one of these that exists that is a link, another user's (but root's) or one that others may
  # write, at anything below the suite's own folders or at the name of a file it writes that fails
  # that rule, at a folder beside a Qt application that the install does not write into (Qt looks
  # for plug-ins there), and at a record's folder of another user's; it names every one. Otherwise
  # it makes the missing folders down to the prefix and records what the install is about to write
  # and make.
  # What an earlier install of the suite here recorded stays the suite's: a record of the suite's
  # that is the installing user's alone, in a folder nobody else may write. The tool says why it
  # ignores any other.
  set(qb_args "")
  foreach(qb_dir IN LISTS QB_RECORD_FOLDERS)
    list(APPEND qb_args --folder "${qb_dir}")
  endforeach()
  foreach(qb_dir IN LISTS qb_own)
    list(APPEND qb_args --own "${qb_dir}")
  endforeach()
  foreach(qb_file IN LISTS qb_files)
    list(APPEND qb_args --file "${qb_file}")
  endforeach()
  foreach(qb_file IN LISTS qb_qt_programs)
    list(APPEND qb_args --qt-program "${qb_file}")
  endforeach()
  # Bounded: a folder on a file system that stops answering would hold the install for ever.
  execute_process(COMMAND "${QB_RECORD_TOOL}" check "${qb_root}" "${QB_RECORD}" ${qb_args}
    OUTPUT_VARIABLE qb_earlier RESULT_VARIABLE qb_status TIMEOUT 300)
  if(qb_status MATCHES "timeout")
    message(FATAL_ERROR "The install stopped before it installed anything: ${QB_RECORD_TOOL} check did not "
      "end within 300 s and was ended.")
  elseif(NOT qb_status EQUAL 0)
    message(FATAL_ERROR "The install stopped before it installed anything (why is said above).")
  endif()
  set(QB_RECORD_EARLIER_FILES "")
  set(QB_RECORD_EARLIER_FOLDERS "")
  string(REPLACE "\n" ";" qb_lines "${qb_earlier}")
  foreach(qb_line IN LISTS qb_lines)
    if(qb_line MATCHES "^(.*)/$")
      list(APPEND QB_RECORD_EARLIER_FOLDERS "${CMAKE_MATCH_1}")
    elseif(NOT qb_line STREQUAL "")
      list(APPEND QB_RECORD_EARLIER_FILES "${qb_line}")
    endif()
  endforeach()
  # The folders that were there before, someone else's (the tool found none a link).
  set(QB_RECORD_FOLDERS_BEFORE "")
  foreach(qb_dir IN LISTS qb_there)
    if(NOT qb_dir IN_LIST QB_RECORD_EARLIER_FOLDERS)
      list(APPEND QB_RECORD_FOLDERS_BEFORE "${qb_dir}")
    endif()
  endforeach()
  # CMake makes each file open to whoever a folder's default ACL, or the umask with a setgid
  # folder's group, lets write a new file, until it gives the file its mode: others could open it
  # for writing meanwhile, and keep it. So it copies into a folder in the prefix that only the
  # installing user may enter, carrying no ACL (one an install cut short left goes first), and the
  # last step puts each file in place from there (every file is written anew). Every DESTDIR
  # below is that folder.
  execute_process(COMMAND "${QB_RECORD_TOOL}" stage "${qb_root}"
    OUTPUT_VARIABLE QB_RECORD_STAGE OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE qb_status TIMEOUT 300)
  if(qb_status MATCHES "timeout")
    message(FATAL_ERROR "The install stopped before it installed anything: ${QB_RECORD_TOOL} stage did not "
      "end within 300 s and was ended.")
  elseif(NOT qb_status EQUAL 0)
    message(FATAL_ERROR "The install stopped before it installed anything (why is said above).")
  endif()
  set(QB_RECORD_DESTDIR "$ENV{DESTDIR}")
  set(ENV{DESTDIR} "${qb_below_root}${QB_RECORD_STAGE}")
  return()
endif()

# What CMake copied goes in place: each file renamed there, only its owner's to write, each folder
# made rwxr-xr-x with no ACL; the copy folder goes.
execute_process(COMMAND "${QB_RECORD_TOOL}" deploy "${qb_root}" "${QB_RECORD_STAGE}" "${qb_prefix}"
  RESULT_VARIABLE qb_status TIMEOUT 300)
if(qb_status MATCHES "timeout")
  message(FATAL_ERROR "The install stopped: ${QB_RECORD_TOOL} deploy did not end within 300 s and was ended. "
    "The record the install's first step wrote lists what it was about to write; install again.")
elseif(NOT qb_status EQUAL 0)
  message(FATAL_ERROR "The install stopped while it put what it copied in place (why is said above). The "
    "record the install's first step wrote lists what it was about to write; install again once that is "
    "dealt with.")
endif()

# Every file the install wrote, relative to the prefix; a file an earlier install wrote and this
# one did not (one the suite since dropped) is still the suite's.
set(qb_files "")
set(qb_folders "")
# The manifest names the files by where they run, without DESTDIR, and the prefix as it was given
# ("./", "//" and all).
string(LENGTH "${qb_below_prefix}" qb_length)
foreach(qb_path IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
  get_filename_component(qb_path "${qb_path}" ABSOLUTE)
  string(FIND "${qb_path}" "${qb_below_prefix}" qb_at)
  if(qb_at EQUAL 0)
    string(SUBSTRING "${qb_path}" ${qb_length} -1 qb_rel)
    list(APPEND qb_files "${qb_rel}")
  endif()
endforeach()
foreach(qb_rel IN LISTS QB_RECORD_EARLIER_FILES)
  if(EXISTS "${qb_below_root}${qb_rel}" OR IS_SYMLINK "${qb_below_root}${qb_rel}")
    list(APPEND qb_files "${qb_rel}")
  endif()
endforeach()
list(APPEND qb_files "${QB_RECORD}")
list(REMOVE_DUPLICATES qb_files)

# The folders the install made, whatever was there before: each folder it writes into that was
# not there before and is now (one the earlier record lists was the suite's then), and each folder
# that holds a file it wrote and lies in one it made.
set(qb_made "")
foreach(qb_dir IN LISTS QB_RECORD_FOLDERS QB_RECORD_EARLIER_FOLDERS)
  if(IS_DIRECTORY "${qb_below_root}${qb_dir}" AND NOT IS_SYMLINK "${qb_below_root}${qb_dir}"
      AND NOT qb_dir IN_LIST QB_RECORD_FOLDERS_BEFORE)
    list(APPEND qb_made "${qb_dir}")
  endif()
endforeach()
foreach(qb_rel IN LISTS qb_files)
  if(IS_DIRECTORY "${qb_below_root}${qb_rel}" AND NOT IS_SYMLINK "${qb_below_root}${qb_rel}")
    set(qb_dir "${qb_rel}")
    list(REMOVE_ITEM qb_files "${qb_rel}")
  else()
    get_filename_component(qb_dir "${qb_rel}" DIRECTORY)
  endif()
  # Each step is shorter, or the walk ends: the folder of "/" (or of "C:/") is itself.
  set(qb_chain "")
  while(qb_dir)
    list(PREPEND qb_chain "${qb_dir}")
    get_filename_component(qb_up "${qb_dir}" DIRECTORY)
    string(LENGTH "${qb_dir}" qb_was)
    string(LENGTH "${qb_up}" qb_is)
    if(NOT qb_is LESS qb_was)
      break()
    endif()
    set(qb_dir "${qb_up}")
  endwhile()
  set(qb_parent_made FALSE)
  foreach(qb_dir IN LISTS qb_chain)
    if(NOT qb_dir IN_LIST QB_RECORD_FOLDERS_BEFORE
        AND (qb_parent_made OR qb_dir IN_LIST qb_made OR qb_dir IN_LIST QB_RECORD_FOLDERS))
      list(APPEND qb_made "${qb_dir}")
      set(qb_parent_made TRUE)
    else()
      set(qb_parent_made FALSE)
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES qb_made)
foreach(qb_dir IN LISTS qb_made)
  list(APPEND qb_folders "${qb_dir}/")
endforeach()
# The tool writes the record (rw-r--r--) as a new file and renames it into place, in a folder of
# the installing user's that nobody else may write, or stops.
set(qb_lines ${qb_files} ${qb_folders})
list(SORT qb_lines)
message(STATUS "Installing: ${qb_below_root}${QB_RECORD}")
execute_process(COMMAND "${QB_RECORD_TOOL}" write "${qb_root}" "${QB_RECORD}" -- ${qb_lines}
  RESULT_VARIABLE qb_status TIMEOUT 300)
if(qb_status MATCHES "timeout")
  message(FATAL_ERROR "The install's record was not written: ${QB_RECORD_TOOL} write did not end within "
    "300 s and was ended. The record the install's first step wrote lists what it was about to write.")
elseif(NOT qb_status EQUAL 0)
  message(FATAL_ERROR "The install's record was not written (why is said above): the uninstall would "
    "not know what this install wrote. Deal with that, then install again.")
endif()
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${qb_below_prefix}${QB_RECORD}")
