// What look_drawing.wasm (web/look_wasm.cpp) imports from the page: the
// browser's sine and cosine, in place of the C library's.
mergeInto(LibraryManager.library, {
  browser_sin: function (x) { return Math.sin(x); },
  browser_cos: function (x) { return Math.cos(x); },
});
