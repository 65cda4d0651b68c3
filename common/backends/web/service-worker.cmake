# Writes the service worker (sw.js.in) for the site in SITE: the files it keeps (FILES, relative to
# the site; ./ is the folder's own address, which serves index.html) and the cache's name, PREFIX
# with the version and a digest of every file, so that any change to the site makes a new cache.
# Run by web/CMakeLists.txt with cmake -P.
set(listing "")
set(quoted "")
foreach(file IN LISTS FILES)
  set(path ${SITE}/${file})
  if(file STREQUAL "./")
    set(path ${SITE}/index.html)
  endif()
  file(SHA256 ${path} digest)
  string(APPEND listing "${file} ${digest}\n")
  list(APPEND quoted "'${file}'")
endforeach()
string(SHA256 digest "${listing}")
string(SUBSTRING ${digest} 0 16 digest)
set(CACHE_PREFIX ${PREFIX})
set(CACHE_NAME ${PREFIX}${VERSION}-${digest})
list(JOIN quoted ", " CACHE_FILES)
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
