// The programs allocate through jemalloc, configured here. A manifest read builds tens of thousands of
// guides of small texts: with the C library's allocator every fresh page of them costs a fault, which on
// virtual machines is dear; jemalloc backs its memory with transparent huge pages (where the system allows
// them), which roughly halves the time of a large read. One arena for all threads: the large buffers the
// reader's threads free (the inflated sheet, the stretches' cells) are used again for the guides built
// next instead of being faulted in afresh. MALLOC_CONF still overrides this at run time.
extern "C" {
// Read by jemalloc when it starts; the name is the one it looks for.
extern const char* malloc_conf;
const char* malloc_conf = "thp:always,metadata_thp:always,narenas:1";
}
