import test from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { JSDOM } from 'jsdom';

import {
  applyTheme,
  initTheme,
  isTheme,
  readTheme,
  watchTheme,
  writeTheme,
} from '../../view/theme.js';
import { MemoryStorage } from '../fixtures.js';

const pageFile = (name) => readFileSync(new URL(`../../${name}`, import.meta.url), 'utf8');

const memoryStorage = (entries) => new MemoryStorage(entries);

const throwing = {
  getItem() {
    throw new Error('SecurityError');
  },
  setItem() {
    throw new Error('QuotaExceededError');
  },
};

function browser({ stored, storageThrows = false } = {}) {
  const dom = new JSDOM('<!doctype html><html><head></head><body></body></html>', {
    url: 'https://veradin.test/',
    runScripts: 'outside-only',
  });
  const win = dom.window;
  if (stored !== undefined) win.localStorage.setItem('ach.theme', stored);
  if (storageThrows) {
    Object.defineProperty(win, 'localStorage', {
      get() {
        throw new win.DOMException('denied', 'SecurityError');
      },
    });
  }
  return win;
}

const marker = (win) => win.document.documentElement.getAttribute('data-theme');

test('the stored theme reads as itself only when it is exactly one of the three', () => {
  const cases = [
    [memoryStorage({ 'ach.theme': 'light' }), 'light'],
    [memoryStorage({ 'ach.theme': 'dark' }), 'dark'],
    [memoryStorage({ 'ach.theme': 'system' }), 'system'],
    [memoryStorage(), 'system'],
    [memoryStorage({ 'ach.theme': 'DARK' }), 'system'],
    [memoryStorage({ 'ach.theme': ' dark' }), 'system'],
    [memoryStorage({ 'ach.theme': '' }), 'system'],
    [throwing, 'system'],
    [null, 'system'],
  ];
  for (const [storage, expected] of cases) {
    assert.equal(readTheme(storage), expected, JSON.stringify(storage?.map?.get('ach.theme')));
  }
  assert.equal(isTheme('dark'), true);
  assert.equal(isTheme('Dark'), false);
  assert.equal(isTheme(null), false);
  // No property of Object.prototype passes for a theme.
  assert.equal(isTheme('toString'), false);
});

test('writing a theme stores it, and unusable storage is silently skipped', () => {
  const storage = memoryStorage();
  writeTheme('dark', storage);
  assert.equal(storage.map.get('ach.theme'), 'dark');
  assert.doesNotThrow(() => writeTheme('light', throwing));
  assert.doesNotThrow(() => writeTheme('light', null));
});

test('applying a theme marks the root for light and dark and clears it for system', () => {
  const win = browser();
  const root = win.document.documentElement;
  const steps = [
    ['dark', 'dark'],
    ['light', 'light'],
    ['system', null],
    ['dark', 'dark'],
    ['bogus', null],
  ];
  for (const [theme, expected] of steps) {
    applyTheme(theme, root);
    assert.equal(marker(win), expected, theme);
  }
});

test('another window changing the theme, or clearing storage, recolours this one', () => {
  const win = browser({ stored: 'dark' });
  const stop = initTheme(win);
  assert.equal(marker(win), 'dark');

  const storageEvent = (key) => win.dispatchEvent(new win.StorageEvent('storage', { key }));

  win.localStorage.setItem('ach.theme', 'light');
  storageEvent('ach.scheme');
  assert.equal(marker(win), 'dark', 'another key leaves the theme alone');
  storageEvent('ach.theme');
  assert.equal(marker(win), 'light');

  win.localStorage.clear();
  storageEvent(null);
  assert.equal(marker(win), null, 'cleared storage follows the desktop');

  stop();
  win.localStorage.setItem('ach.theme', 'dark');
  storageEvent('ach.theme');
  assert.equal(marker(win), null, 'a stopped watch no longer follows');
});

test('watching survives storage that throws', () => {
  const win = browser({ stored: 'dark', storageThrows: true });
  win.document.documentElement.setAttribute('data-theme', 'dark');
  watchTheme(win);
  win.dispatchEvent(new win.StorageEvent('storage', { key: 'ach.theme' }));
  assert.equal(marker(win), null);
});

test('the boot script marks the root before any style applies, with the same reading rule', () => {
  const boot = pageFile('theme-boot.js');
  const cases = [
    [{ stored: 'dark' }, 'dark'],
    [{ stored: 'light' }, 'light'],
    [{ stored: 'system' }, null],
    [{ stored: 'DARK' }, null],
    [{}, null],
    [{ stored: 'dark', storageThrows: true }, null],
  ];
  for (const [setup, expected] of cases) {
    const win = browser(setup);
    assert.doesNotThrow(() => win.eval(boot));
    assert.equal(marker(win), expected, JSON.stringify(setup));
  }
});

// ---- The style sheet ------------------------------------------------------------

/** The custom properties of every rule block, keyed by the block's prelude chain. */
function customProperties(css) {
  const blocks = new Map();
  const stack = [];
  let text = '';
  for (const ch of css.replace(/\/\*[\s\S]*?\*\//g, '')) {
    if (ch === '{') {
      stack.push(text.trim().replace(/\s+/g, ' '));
      text = '';
    } else if (ch === '}') {
      const key = stack.join(' | ');
      const props = {};
      for (const declaration of text.split(';')) {
        const match = /^\s*(--[\w-]+)\s*:\s*(.+?)\s*$/s.exec(declaration);
        if (match) props[match[1]] = match[2];
      }
      if (Object.keys(props).length) blocks.set(key, { ...blocks.get(key), ...props });
      stack.pop();
      text = '';
    } else if (ch === ';' && stack.length === 0) {
      text = '';
    } else {
      text += ch;
    }
  }
  return blocks;
}

// Every palette property with its light and dark value.
const PALETTE = `
bg #f3f5f8 #0c1018; panel #fff #141a24; raised #f7f9fc #1c232f; fg #1c2533 #d4d8e0;
muted #566173 #8b92a0; line #d8dde4 #242a35; control-border #aab1bc #4a505c;
control-bg #fff #10141c; input-focus-bg #fff #10141c; accent #1f5d85 #7ab0d4;
accent-soft #1f5d851a #7ab0d424; notice-error-bg #fde8e9 #4a1f24;
notice-error-border #b91c1c40 #b340444d; notice-error-stripe #b91c1c #b34044;
notice-error-fg #1c2533 #d4d8e0; notice-warning-bg #fff5dc #4a3a1f;
notice-warning-border #b4530940 #b8892a4d; notice-warning-stripe #b45309 #b8892a;
notice-warning-fg #1c2533 #d4d8e0; notice-info-bg #e7f0fa #2a3a4a;
notice-info-border #1e6fa640 #6cb0ff4d; notice-info-fg #1c2533 #d4d8e0; na-a #e6eaf0 #242a35;
na-b #fff #141a24; selected-inset #fff #0c1018; stale-fg #566173 #8b92a0;
shadow #0f17222e #00000080; backdrop #0f172259 #0009`
  .split(';')
  .map((entry) => entry.trim().split(/\s+/));

test('both palettes hold every property with its value, and the two dark rules agree', () => {
  const blocks = customProperties(pageFile('styles/theme.css'));
  const light = blocks.get(':root');
  const byTheme = blocks.get("@media screen | :root[data-theme='dark']");
  const bySystem = blocks.get(
    "@media screen and (prefers-color-scheme: dark) | :root:not([data-theme='light'])",
  );
  assert.ok(light && byTheme && bySystem, [...blocks.keys()].join('\n'));
  assert.deepEqual(bySystem, byTheme);
  for (const [name, lightValue, darkValue] of PALETTE) {
    assert.equal(light[`--${name}`], lightValue, `light --${name}`);
    assert.equal(byTheme[`--${name}`], darkValue, `dark --${name}`);
  }
  assert.equal(light['--radius'], '6px');
  assert.equal(light['--group-h'], '24px');
  // Nothing in the dark palette that the light one lacks: print would miss it.
  for (const name of Object.keys(byTheme)) assert.ok(name in light, name);
  // Printing stays light: every block that sets a dark value applies on screen only.
  for (const [prelude, props] of blocks) {
    if (props['--bg'] === '#0c1018' || props['--v-noBearing'] === '#1c232f') {
      assert.match(prelude, /^@media screen( and \(prefers-color-scheme: dark\))? \| /, prelude);
    }
  }
});

// WCAG relative luminance of an opaque #rgb or #rrggbb colour.
function luminance(hex) {
  const digits = hex.length === 4 ? [...hex.slice(1)].map((d) => d + d).join('') : hex.slice(1, 7);
  const [r, g, b] = [0, 2, 4].map((i) => {
    const v = parseInt(digits.slice(i, i + 2), 16) / 255;
    return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

function contrast(a, b) {
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

test('every text colour reaches 4.5:1 on the backgrounds it is drawn on, in both palettes', () => {
  const blocks = customProperties(pageFile('styles/theme.css'));
  const light = blocks.get(':root');
  const dark = { ...light, ...blocks.get("@media screen | :root[data-theme='dark']") };
  const darkRating = blocks.get(
    "@media screen | :root[data-theme='dark'], :root[data-theme='dark'] [data-scheme]",
  );
  assert.ok(darkRating, [...blocks.keys()].join('\n'));
  const pairs = [
    ['fg', 'bg'],
    ['fg', 'panel'],
    ['fg', 'raised'],
    ['fg', 'control-bg'],
    ['fg', 'input-focus-bg'],
    ['muted', 'bg'],
    ['muted', 'panel'],
    ['muted', 'raised'],
    ['muted', 'na-a'],
    ['muted', 'na-b'],
    ['stale-fg', 'panel'],
    ['accent', 'bg'],
    ['accent', 'panel'],
    ['notice-error-fg', 'notice-error-bg'],
    ['notice-warning-fg', 'notice-warning-bg'],
    ['notice-info-fg', 'notice-info-bg'],
  ];
  const misses = [];
  const check = (where, fg, bg) => {
    const ratio = contrast(fg, bg);
    if (ratio < 4.5) misses.push(`${where}: ${fg} on ${bg} is ${ratio.toFixed(2)}`);
  };
  for (const [name, palette] of [
    ['light', light],
    ['dark', dark],
  ]) {
    for (const [fg, bg] of pairs)
      check(`${name} --${fg} on --${bg}`, palette[`--${fg}`], palette[`--${bg}`]);
  }
  const values = ['veryUnexpected', 'unexpected', 'noBearing', 'expected', 'veryExpected'];
  for (const scheme of ['safe', 'blue-yellow', 'red-green']) {
    const key = scheme === 'safe' ? ":root, [data-scheme='safe']" : `[data-scheme='${scheme}']`;
    const colours = blocks.get(key);
    assert.ok(colours, key);
    for (const value of values) {
      check(`${scheme} ${value}`, colours[`--v-${value}-fg`], colours[`--v-${value}`]);
    }
  }
  check('dark noBearing', darkRating['--v-noBearing-fg'], darkRating['--v-noBearing']);
  assert.deepEqual(misses, []);
});

test('the cells the lead rests on are ringed in their own text colour, 3:1 or more against the cell', () => {
  const main = pageFile('styles/main.css');
  const ring = /td\.cell\.lead-rests-on,\s*td\.cell\.lead-rests-on:hover\s*\{([^}]*)\}/.exec(main);
  assert.ok(ring, 'the lead-rests-on rule');
  assert.match(ring[1], /outline:\s*2px dashed currentColor;/);
  const theme = pageFile('styles/theme.css');
  const blocks = customProperties(theme);
  const darkRating = blocks.get(
    "@media screen | :root[data-theme='dark'], :root[data-theme='dark'] [data-scheme]",
  );
  const ratios = [];
  for (const value of ['veryUnexpected', 'unexpected', 'noBearing', 'expected', 'veryExpected']) {
    // The cell's text colour is what currentColor draws the ring in.
    assert.match(
      theme,
      new RegExp(
        `\\.v-${value} \\{\\s*background-color: var\\(--v-${value}\\);\\s*color: var\\(--v-${value}-fg\\);`,
      ),
    );
    for (const scheme of ['safe', 'blue-yellow', 'red-green']) {
      const colours = blocks.get(
        scheme === 'safe' ? ":root, [data-scheme='safe']" : `[data-scheme='${scheme}']`,
      );
      ratios.push([
        `${scheme} ${value}`,
        contrast(colours[`--v-${value}-fg`], colours[`--v-${value}`]),
      ]);
    }
  }
  ratios.push([
    'dark noBearing',
    contrast(darkRating['--v-noBearing-fg'], darkRating['--v-noBearing']),
  ]);
  assert.deepEqual(
    ratios.filter(([, ratio]) => ratio < 3),
    [],
  );
});
