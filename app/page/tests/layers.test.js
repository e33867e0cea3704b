// The page's layers, read from the modules' own import lines: model/ stays pure (nothing
// from view/ or control/, so nothing that reaches the DOM or the native side), and only
// control/ imports the bridge.

import test from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync, existsSync } from 'node:fs';
import { posix } from 'node:path';
import { fileURLToPath } from 'node:url';

const pageDir = fileURLToPath(new URL('..', import.meta.url));

/** Every module of the page as a path below app/page, tests left out. */
function pageModules(dir = '') {
  const out = [];
  for (const entry of readdirSync(pageDir + dir, { withFileTypes: true })) {
    const name = dir + entry.name;
    if (entry.isDirectory()) {
      if (name !== 'tests') out.push(...pageModules(`${name}/`));
    } else if (name.endsWith('.js')) {
      out.push(name);
    }
  }
  return out;
}

const IMPORT_LINES = [
  /^\s*(?:import|export)\b[^;]*?\bfrom\s*'([^']+)'/gms,
  /^\s*import\s*'([^']+)'/gm,
  /\bimport\(\s*'([^']+)'\s*\)/g,
];

/** What `file` imports, as paths below app/page. */
function importsOf(file) {
  const source = readFileSync(pageDir + file, 'utf8');
  const found = new Set();
  for (const pattern of IMPORT_LINES) {
    for (const [, spec] of source.matchAll(pattern)) {
      found.add(posix.normalize(posix.join(posix.dirname(file), spec)));
    }
  }
  return [...found];
}

const layerOf = (file) => (file.includes('/') ? file.slice(0, file.indexOf('/')) : 'entry');

/** The imports that break a layer rule, as "importer → imported: rule". */
function layerFaults(modules, importsOf) {
  const faults = [];
  for (const file of modules) {
    for (const target of importsOf(file)) {
      const layer = layerOf(file);
      const targetLayer = layerOf(target);
      if (layer === 'model' && (targetLayer === 'view' || targetLayer === 'control')) {
        faults.push(`${file} → ${target}: a pure model/ module imports from ${targetLayer}/`);
      }
      if (target === 'control/bridge.js' && layer !== 'control') {
        faults.push(`${file} → ${target}: only control/ may import the bridge`);
      }
    }
  }
  return faults;
}

test('every module imports what exists, model/ stays pure, and only control/ reaches the bridge', () => {
  const modules = pageModules();
  // The walk must see the layers, or the rules below would hold vacuously.
  for (const file of ['model/state.js', 'view/view.js', 'control/controller.js']) {
    assert.ok(modules.includes(file), file);
  }
  const graph = new Map(modules.map((file) => [file, importsOf(file)]));
  const missing = [...graph].flatMap(([file, targets]) =>
    targets.filter((target) => !existsSync(pageDir + target)).map((t) => `${file} → ${t}`),
  );
  assert.deepEqual(missing, []);
  assert.ok(graph.get('control/controller.js').includes('control/bridge.js'));
  assert.deepEqual(
    layerFaults(modules, (file) => graph.get(file)),
    [],
  );
});

test('the rules name a pure module reaching the view or the controller, and the bridge outside control/', () => {
  const imports = {
    'model/state.js': ['model/order.js', 'view/dom.js'],
    'model/texts.js': ['control/preferences.js'],
    'view/view.js': ['model/state.js', 'control/bridge.js'],
    'control/controller.js': ['control/bridge.js', 'view/view.js', 'model/state.js'],
    'main.js': ['control/controller.js'],
  };
  assert.deepEqual(
    layerFaults(Object.keys(imports), (file) => imports[file]),
    [
      'model/state.js → view/dom.js: a pure model/ module imports from view/',
      'model/texts.js → control/preferences.js: a pure model/ module imports from control/',
      'view/view.js → control/bridge.js: only control/ may import the bridge',
    ],
  );
});
