// Shrinks the loader emscripten writes (a quarter fewer bytes gzipped) by
// renaming its top-level names too. The page's own script reaches only the
// names kept below.
//
//   node minify_loader.js minesweeper3d.js
"use strict";
const fs = require("fs");
const { minify } = require("terser");

const KEPT = ["Module", "FS", "addRunDependency", "removeRunDependency"];

(async () => {
  const path = process.argv[2];
  const source = fs.readFileSync(path, "utf8");
  const result = await minify(source, {
    toplevel: true,
    compress: { passes: 2 },
    mangle: { reserved: KEPT },
    format: { comments: false },
  });
  if (!result.code) throw new Error("terser wrote nothing for " + path);
  fs.writeFileSync(path, result.code);
})().catch((error) => {
  console.error("minify_loader: " + error.message);
  process.exit(1);
});
