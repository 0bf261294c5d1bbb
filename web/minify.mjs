// Copies the page's scripts into the site without their comments and
// spacing, with their local names shortened, printed again by the JavaScript
// parser and printer that come with Emscripten (acorn, and terser's printer
// and name mangler): about half of what the first load would fetch of them.
// A script it cannot read (newer syntax than it knows) is copied as it is,
// with a warning.
//   node minify.mjs EMSCRIPTEN_ROOT OUT_DIR SCRIPT...
//   node minify.mjs EMSCRIPTEN_ROOT --program FILE
// --program shortens the names of the program's loader in place, its
// top-level ones too (it is the only script whose top level is not wrapped
// in a function), all but `Module`, through which the page talks to it.

import { copyFileSync, readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';

const [emscripten, ...rest] = process.argv.slice(2);
const require = createRequire(path.join(emscripten, 'tools/acorn-optimizer.js'));
const acorn = require('acorn');
const terser = require(path.join(emscripten, 'third_party/terser'));

function minify(source, top_level) {
  const tree = terser.AST_Node.from_mozilla_ast(acorn.parse(source, { ecmaVersion: 'latest', sourceType: 'script' }));
  tree.figure_out_scope();
  tree.compute_char_frequency();
  tree.mangle_names(top_level ? { toplevel: true, reserved: ['Module'] } : {});
  const printed = tree.print_to_string({ beautify: false, keep_quoted_props: true });
  if (printed.length === 0) throw new Error('nothing printed');
  return printed;
}

if (rest[0] === '--program') {
  const file = rest[1];
  writeFileSync(file, minify(readFileSync(file, 'utf8'), true));
} else {
  const [out, ...scripts] = rest;
  for (const script of scripts) {
    const target = path.join(out, path.basename(script));
    try {
      writeFileSync(target, minify(readFileSync(script, 'utf8'), false));
    } catch (error) {
      console.warn(`minify.mjs: ${path.basename(script)} copied as it is (${String(error.message).split('\n')[0]})`);
      copyFileSync(script, target);
    }
  }
}
