# configure_file at build time: IN with @PROJECT_VERSION@ filled in, written to OUT.
configure_file(${IN} ${OUT} @ONLY)
