// The translation unit that owns the precompiled Qt header every Qt target of the tree reuses.
