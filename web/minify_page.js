// Shrinks the page (a third fewer bytes gzipped, and its preloads start
// sooner): its script through terser, its style without comments and runs of
// spaces. Top-level names keep theirs: the loader reads `Module`, and the
// page calls the loader's `FS` and run-dependency functions.
//
//   node minify_page.js index.html OUT
"use strict";
const fs = require("fs");
const { minify } = require("terser");

const [source, target] = process.argv.slice(2);

(async () => {
  const page = fs.readFileSync(source, "utf8");
  const scripts = [...page.matchAll(/<script>([\s\S]*?)<\/script>/g)];
  const styles = [...page.matchAll(/<style>([\s\S]*?)<\/style>/g)];
  if (scripts.length !== 1 || styles.length !== 1) throw new Error(source + ": expected one inline script and one style");
  const script = await minify(scripts[0][1], { compress: { passes: 2 }, format: { comments: false } });
  if (!script.code) throw new Error("terser wrote nothing for " + source);
  const style = styles[0][1].replace(/\/\*[\s\S]*?\*\//g, "").replace(/\s+/g, " ")
    .replace(/ ?([{};:,>]) ?/g, "$1").trim();
  const out = page.replace(scripts[0][0], () => "<script>" + script.code + "</script>")
    .replace(styles[0][0], () => "<style>" + style + "</style>");
  fs.writeFileSync(target, out);
})().catch((error) => {
  console.error("minify_page: " + error.message);
  process.exit(1);
});
