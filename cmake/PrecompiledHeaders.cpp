// The object that carries the libraries' precompiled headers
// (CMakeLists.txt: orrin_libpch); it has no code of its own.
