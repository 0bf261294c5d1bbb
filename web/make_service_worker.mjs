// Writes the site's service worker from web/service_worker.js: the list of
// the first load's files, as the build names them, and a version made from
// their contents, so that every build whose files differ comes as a new
// worker.
//   node make_service_worker.mjs TEMPLATE SITE_DIR FILE...

import { createHash } from 'node:crypto';
import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';

const [template, site, ...named] = process.argv.slice(2);
const output = 'service_worker.js';
const files = [...named].sort();
const hash = createHash('sha256');
for (const name of files) hash.update(name).update('\0').update(readFileSync(path.join(site, name)));
hash.update(readFileSync(path.join(site, 'keyframes/index.json')));
const version = hash.digest('hex').slice(0, 16);
// The page itself is kept as './', the address it is opened at.
const listed = files.map((name) => (name === 'index.html' ? './' : name));
const text = readFileSync(template, 'utf8').replace('@VERSION@', version).replace('@FILES@', JSON.stringify(listed));
writeFileSync(path.join(site, output), text);
