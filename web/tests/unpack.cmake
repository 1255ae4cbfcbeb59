# cmake -DTARBALL=... -DINTO=... -P unpack.cmake: the npm package unpacked as
# INTO/node_modules/verinum, as npm would install it.
file(REMOVE_RECURSE ${INTO})
file(MAKE_DIRECTORY ${INTO}/node_modules)
file(ARCHIVE_EXTRACT INPUT ${TARBALL} DESTINATION ${INTO}/node_modules)
file(RENAME ${INTO}/node_modules/package ${INTO}/node_modules/verinum)
