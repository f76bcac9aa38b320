#!/bin/sh
# doc_filter.sh FILE -- prints a C header with its plain comments as Doxygen
# reads documentation comments: a comment that opens a line documents the
# declaration after it, one that ends a line of code the member before it.
# Section banners (/* ---) stay plain.  Used by the docs target only.
sed -e '/^[[:space:]]*\/\* -/!s|^\([[:space:]]*\)/\* |\1/** |' \
    -e 's|\([^[:space:]/][^/]*\)/\* \(.*\*/\)$|\1/**< \2|' "$1"
