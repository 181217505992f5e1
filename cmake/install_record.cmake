# Run by the install (cmake/QbInstallRecord.cmake) as its first rule (QB_RECORD_STEP begin) and
# its last (end), in the scope of cmake_install.cmake: the two share the QB_RECORD_* variables.
#   QB_RECORD        the record, relative to the prefix
#   QB_FOLDERS_FILE  the folders the install may make (its destinations and those above them)
#   QB_RECORD_TOOL   qb318-install-record, which reads and writes the record in the prefix: others
#                    may write share/ there, and a script can neither open a file without
#                    following a link nor keep a folder it checked from being swapped.
cmake_policy(VERSION 3.25)
get_filename_component(qb_prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
set(qb_root "$ENV{DESTDIR}${qb_prefix}")
file(STRINGS "${QB_FOLDERS_FILE}" qb_candidates)
if(NOT EXISTS "${QB_RECORD_TOOL}")
  message(FATAL_ERROR "${QB_RECORD_TOOL} is not built: build qb_installables (or all), then install again")
endif()

if(QB_RECORD_STEP STREQUAL "begin")
  # What an earlier install of the suite here recorded stays the suite's: a record that is the
  # installing user's alone, in a folder nobody else may write. The tool says why it ignores any
  # other, and stops the install, before anything is installed, at a record's folder that is a
  # link, another user's, or one others may write.
  execute_process(COMMAND "${QB_RECORD_TOOL}" read "${qb_root}" "${QB_RECORD}"
    OUTPUT_VARIABLE qb_earlier RESULT_VARIABLE qb_status)
  if(NOT qb_status EQUAL 0)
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
  # The prefix and the folders above it that the install is to make.
  set(QB_RECORD_MADE_ABOVE "")
  set(qb_dir "${qb_root}")
  while(qb_dir AND NOT EXISTS "${qb_dir}" AND NOT IS_SYMLINK "${qb_dir}")
    list(APPEND QB_RECORD_MADE_ABOVE "${qb_dir}")
    get_filename_component(qb_dir "${qb_dir}" DIRECTORY)
  endwhile()
  # The folders that were there before, someone else's.
  set(QB_RECORD_FOLDERS_BEFORE "")
  foreach(qb_dir IN LISTS qb_candidates)
    if(IS_DIRECTORY "${qb_root}/${qb_dir}" AND NOT qb_dir IN_LIST QB_RECORD_EARLIER_FOLDERS)
      list(APPEND QB_RECORD_FOLDERS_BEFORE "${qb_dir}")
    endif()
  endforeach()
  return()
endif()

# Every file the install wrote, relative to the prefix; a file an earlier install wrote and this
# one did not (one the suite since dropped) is still the suite's.
set(qb_files "")
set(qb_folders "")
# The manifest names the files by where they run, without DESTDIR.
string(LENGTH "${qb_prefix}/" qb_length)
foreach(qb_path IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
  string(FIND "${qb_path}" "${qb_prefix}/" qb_at)
  if(qb_at EQUAL 0)
    string(SUBSTRING "${qb_path}" ${qb_length} -1 qb_rel)
    list(APPEND qb_files "${qb_rel}")
  endif()
endforeach()
foreach(qb_rel IN LISTS QB_RECORD_EARLIER_FILES)
  if(EXISTS "${qb_root}/${qb_rel}" OR IS_SYMLINK "${qb_root}/${qb_rel}")
    list(APPEND qb_files "${qb_rel}")
  endif()
endforeach()
list(APPEND qb_files "${QB_RECORD}")
list(REMOVE_DUPLICATES qb_files)

# The folders the install made: one of its destinations that was not there before, and every
# folder inside one it made.
foreach(qb_rel IN LISTS qb_files)
  if(IS_DIRECTORY "${qb_root}/${qb_rel}" AND NOT IS_SYMLINK "${qb_root}/${qb_rel}")
    set(qb_dir "${qb_rel}")
    list(REMOVE_ITEM qb_files "${qb_rel}")
  else()
    get_filename_component(qb_dir "${qb_rel}" DIRECTORY)
  endif()
  set(qb_chain "")
  while(qb_dir)
    list(PREPEND qb_chain "${qb_dir}")
    get_filename_component(qb_dir "${qb_dir}" DIRECTORY)
  endwhile()
  set(qb_parent_own FALSE)
  foreach(qb_dir IN LISTS qb_chain)
    if(qb_dir IN_LIST qb_candidates)
      if(qb_dir IN_LIST QB_RECORD_FOLDERS_BEFORE)
        set(qb_own FALSE)
      else()
        set(qb_own TRUE)
      endif()
    else()
      set(qb_own ${qb_parent_own})
    endif()
    if(qb_own)
      list(APPEND qb_folders "${qb_dir}/")
    endif()
    set(qb_parent_own ${qb_own})
  endforeach()
endforeach()
list(REMOVE_DUPLICATES qb_folders)
# mkdir gave the folders the install made its folder permissions less the umask (0700 under umask
# 077, and nobody else could start the suite): the tool gives them rwxr-xr-x whole, and so the
# prefix, and a folder above it, that the install made; it follows no link to any (a link is no
# folder of the suite's). Then it writes the record (rw-r--r--) as a new file and renames it into
# place, in a folder of the installing user's that nobody else may write, or stops.
set(qb_args "")
foreach(qb_dir IN LISTS QB_RECORD_MADE_ABOVE)
  list(APPEND qb_args --made "${qb_dir}")
endforeach()
foreach(qb_dir IN LISTS qb_folders)
  string(REGEX REPLACE "/$" "" qb_dir "${qb_dir}")
  list(APPEND qb_args --folder "${qb_dir}")
endforeach()
set(qb_lines ${qb_files} ${qb_folders})
list(SORT qb_lines)
message(STATUS "Installing: ${qb_root}/${QB_RECORD}")
execute_process(COMMAND "${QB_RECORD_TOOL}" write "${qb_root}" "${QB_RECORD}" ${qb_args} -- ${qb_lines}
  RESULT_VARIABLE qb_status)
if(NOT qb_status EQUAL 0)
  message(FATAL_ERROR "The install's record was not written (why is said above): the uninstall would "
    "not know what this install wrote. Deal with that, then install again.")
endif()
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${qb_prefix}/${QB_RECORD}")
