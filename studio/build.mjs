// Builds the page of `welltest studio` into one self-contained file,
// OUT/index.html: the script (src/main.js with uPlot, bundled by esbuild)
// and the styles inlined, so that the server serves a single file and the
// page fetches nothing but the server's API.
//   node build.mjs OUT
import { build } from "esbuild";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const out = process.argv[2] ?? join(here, "dist");

const bundle = await build({
  entryPoints: [join(here, "src/main.js")],
  bundle: true,
  minify: true,
  format: "iife",
  target: "es2020",
  write: false,
  outdir: "out",
  loader: { ".css": "css" },
  legalComments: "eof",
});
let script = "", style = "";
for (const f of bundle.outputFiles) {
  if (f.path.endsWith(".js")) script = f.text;
  else if (f.path.endsWith(".css")) style = f.text;
}
if (!script) throw new Error("esbuild gave no script");
const template = readFileSync(join(here, "src/index.html"), "utf8");
// "</script" inside the bundle would end the inline element early.
const page = template
  .replace("/*STYLE*/", () => style)
  .replace("/*SCRIPT*/", () => script.replaceAll("</script", "<\\/script"));
mkdirSync(out, { recursive: true });
writeFileSync(join(out, "index.html"), page);
console.log(`studio page: ${join(out, "index.html")} (${page.length} bytes)`);
