// The translation unit that owns the precompiled header every test program of the tree reuses:
// Qt and the test framework, which each test file would otherwise parse again.
