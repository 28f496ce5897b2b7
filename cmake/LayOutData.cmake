# Copies the files of shipped/ that are missing from the build's Data/ and makes Data.mdb from the schema.
# Existing files stay untouched: they may hold the user's receipts, settings and edited templates.
file(GLOB_RECURSE shipped RELATIVE ${SOURCE_DATA} ${SOURCE_DATA}/*)
foreach(rel IN LISTS shipped)
  if(NOT EXISTS ${TARGET_DATA}/${rel})
    get_filename_component(dir ${TARGET_DATA}/${rel} DIRECTORY)
    file(MAKE_DIRECTORY ${dir})
    file(COPY_FILE ${SOURCE_DATA}/${rel} ${TARGET_DATA}/${rel})
  endif()
endforeach()
file(MAKE_DIRECTORY ${TARGET_DATA}/Language ${TARGET_DATA}/Template)

if(NOT EXISTS ${TARGET_DATA}/Data.mdb)
  find_program(SQLITE3_CLI sqlite3 REQUIRED)
  execute_process(COMMAND ${SQLITE3_CLI} ${TARGET_DATA}/Data.mdb.new
                  INPUT_FILE ${SCHEMA} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    file(REMOVE ${TARGET_DATA}/Data.mdb.new)
    message(FATAL_ERROR "Could not create Data.mdb from ${SCHEMA}")
  endif()
  file(RENAME ${TARGET_DATA}/Data.mdb.new ${TARGET_DATA}/Data.mdb)
endif()

# Guests' data stays private to the user who runs the program.
file(CHMOD ${TARGET_DATA} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
foreach(private Data.mdb Config.ini)
  if(EXISTS ${TARGET_DATA}/${private})
    file(CHMOD ${TARGET_DATA}/${private} FILE_PERMISSIONS OWNER_READ OWNER_WRITE)
  endif()
endforeach()
