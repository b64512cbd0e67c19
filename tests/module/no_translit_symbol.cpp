// A transliteration module that lacks the "transliterate" function: loading
// it succeeds, the lookup fails.
extern "C" {
__attribute__((visibility("default"))) int icv_test_not_transliterate = 0;
}
