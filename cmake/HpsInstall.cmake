# Installation: headers, both libraries, hpsvrml, a CMake package and a
# pkg-config file.  (Filled in with the command-line program.)
