// Appearance in the real window: a stored dark theme in force before the first paint, the
// appearance menu ids recolouring the page (and the help window), the rating colours of
// each scheme in both palettes, the desktop's dark preference, and screenshots of the
// worked example in light and dark.

import test from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdir, mkdtemp, readFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';

import { OUTPUT, screenshot, visibleWindows, withApp } from './app.js';
import { waitFor } from './webdriver.js';

const run = promisify(execFile);

const PAGE_READY = `return !!document.querySelector('#app .ui') && typeof window.__veradinEvent === 'function';`;

async function pageReady(session) {
  await waitFor(() => session.execute(PAGE_READY), { what: 'the page to boot', timeout: 30000 });
}

function menu(session, id) {
  return session.execute(`window.__veradinEvent('menu', { id: arguments[0] });`, [id]);
}

const rgb = (hex) => {
  const n = hex.length === 4 ? [...hex.slice(1)].map((d) => d + d).join('') : hex.slice(1);
  return `rgb(${parseInt(n.slice(0, 2), 16)}, ${parseInt(n.slice(2, 4), 16)}, ${parseInt(n.slice(4, 6), 16)})`;
};

const LOOK = `return {
  theme: document.documentElement.getAttribute('data-theme'),
  stored: localStorage.getItem('ach.theme'),
  bg: getComputedStyle(document.body).backgroundColor,
  fg: getComputedStyle(document.body).color,
  scheme: getComputedStyle(document.documentElement).colorScheme,
};`;

const LIGHT = { bg: rgb('#f3f5f8'), fg: rgb('#1c2533'), scheme: 'light' };
const DARK = { bg: rgb('#0c1018'), fg: rgb('#d4d8e0'), scheme: 'dark' };

async function looksLike(session, palette, theme) {
  let seen;
  await waitFor(
    async () => {
      seen = await session.execute(LOOK);
      return seen.bg === palette.bg && seen.fg === palette.fg && seen.theme === theme;
    },
    { what: `the ${theme ?? 'system'} palette`, timeout: 15000 },
  ).catch(() =>
    assert.fail(`expected ${JSON.stringify({ ...palette, theme })}, saw ${JSON.stringify(seen)}`),
  );
  assert.equal(seen.scheme, palette.scheme);
  return seen;
}

function forgetTheme(session) {
  return session.execute(
    `localStorage.removeItem('ach.theme'); localStorage.removeItem('ach.scheme');`,
  );
}

// An application session with extra environment (the desktop's theme) for the app.
function withAppEnv(env, fn) {
  return withApp([], fn, { env: { ...process.env, ...env } });
}

test('a stored dark theme is in force before the first style sheet loads', async () => {
  await withApp([], async (session) => {
    await pageReady(session);
    await session.execute(`localStorage.setItem('ach.theme', 'dark');`);
  });
  await withApp([], async (session) => {
    await pageReady(session);
    try {
      // The boot script is the head's first element, a blocking classic script, and every
      // style sheet comes after it: the root is marked before anything can be painted.
      const head = await session.execute(`return [...document.head.children].map((el) => ({
        tag: el.tagName, src: el.getAttribute('src'), type: el.getAttribute('type'),
        async: el.async, defer: el.defer, rel: el.getAttribute('rel') }));`);
      const first = head.findIndex((el) => el.tag === 'SCRIPT' || el.rel === 'stylesheet');
      assert.deepEqual(head[first], {
        tag: 'SCRIPT',
        src: 'theme-boot.js',
        type: null,
        async: false,
        defer: false,
        rel: null,
      });
      assert.ok(
        head.some((el) => el.rel === 'stylesheet'),
        'the page links its style sheets',
      );
      await looksLike(session, DARK, 'dark');
    } finally {
      await forgetTheme(session);
    }
  });
});

test('the appearance ids recolour the page at once and are remembered', async () => {
  await withApp([], async (session) => {
    await pageReady(session);
    try {
      const steps = [
        ['appearance:dark', DARK, 'dark', 'dark'],
        ['appearance:light', LIGHT, 'light', 'light'],
        // An unknown value changes nothing.
        ['appearance:DARK', LIGHT, 'light', 'light'],
        ['appearance:system', LIGHT, null, 'system'],
      ];
      for (const [id, palette, theme, stored] of steps) {
        await menu(session, id);
        const seen = await looksLike(session, palette, theme);
        assert.equal(seen.stored, stored, id);
      }
    } finally {
      await forgetTheme(session);
    }
  });
});

// The help window is a separate web view; its colours are read from the X display.
async function helpWindowBackground() {
  const [id] = await visibleWindows('--name', '^Veradin Help$');
  const dir = await mkdtemp(path.join(tmpdir(), 'veradin-help-'));
  const file = path.join(dir, 'help.png');
  await run('import', ['-window', id, file]);
  // The most frequent colour of the window is its page background.
  const { stdout: histogram } = await run('convert', [file, '-format', '%c', 'histogram:info:-']);
  const top = histogram
    .trim()
    .split('\n')
    .map((line) => /^\s*(\d+):.*#([0-9A-F]{6})/i.exec(line))
    .filter(Boolean)
    .sort((a, b) => Number(b[1]) - Number(a[1]))[0];
  return `#${top[2].toLowerCase()}`;
}

test('a theme chosen in the main window recolours the open help window', async () => {
  await withApp([], async (session) => {
    await pageReady(session);
    const shown = await session.invoke('show_help');
    assert.equal(shown.ok, true, shown.error);
    try {
      await waitFor(async () => (await helpWindowBackground().catch(() => null)) !== null, {
        what: 'the help window',
      });
      for (const [id, background] of [
        ['appearance:dark', '#0c1018'],
        ['appearance:light', '#f3f5f8'],
      ]) {
        await menu(session, id);
        let seen;
        await waitFor(async () => (seen = await helpWindowBackground()) === background, {
          what: `the help window in ${id}`,
          timeout: 15000,
        }).catch(() => assert.fail(`${id}: the help window shows ${seen}, not ${background}`));
      }
    } finally {
      await forgetTheme(session);
    }
  });
});

// Background and text colour of each rating value, per scheme.
const SCHEMES = {
  safe: [
    '#b35806',
    '#fff',
    '#f1a340',
    '#1c2533',
    '#f7f7f7',
    '#1c2533',
    '#998ec3',
    '#1c2533',
    '#542788',
    '#fff',
  ],
  'blue-yellow': [
    '#0571b0',
    '#fff',
    '#92c5de',
    '#1c2533',
    '#f7f7f7',
    '#1c2533',
    '#fdb863',
    '#1c2533',
    '#e66101',
    '#0f1722',
  ],
  'red-green': [
    '#ca0020',
    '#fff',
    '#f4a582',
    '#1c2533',
    '#f7f7f7',
    '#1c2533',
    '#a6dba0',
    '#1c2533',
    '#008837',
    '#fff',
  ],
};
const VALUES = ['veryUnexpected', 'unexpected', 'noBearing', 'expected', 'veryExpected'];

const SWATCHES = `return Object.fromEntries(${JSON.stringify(VALUES)}.map((value) => {
  const el = document.querySelector('.legend .v-' + value);
  if (!el) return [value, null];
  const style = getComputedStyle(el);
  return [value, [style.backgroundColor, style.color]];
}).concat([['scheme', document.body.getAttribute('data-scheme')]]));`;

test('each scheme colours every rating class as its table says, in both palettes', async () => {
  await withApp([], async (session) => {
    await pageReady(session);
    await waitFor(
      () => session.execute(`return !!document.querySelector('.legend .v-noBearing');`),
      {
        what: 'the legend',
      },
    );
    try {
      for (const theme of ['light', 'dark']) {
        await menu(session, `appearance:${theme}`);
        await looksLike(session, theme === 'dark' ? DARK : LIGHT, theme);
        for (const [scheme, colours] of Object.entries(SCHEMES)) {
          await menu(session, `colour-scheme:${scheme}`);
          await waitFor(async () => (await session.execute(SWATCHES)).scheme === scheme, {
            what: `the ${scheme} scheme`,
          });
          const seen = await session.execute(SWATCHES);
          const expected = Object.fromEntries(
            VALUES.map((value, i) => {
              const pair = [rgb(colours[2 * i]), rgb(colours[2 * i + 1])];
              // Only "no bearing" changes with the palette.
              if (theme === 'dark' && value === 'noBearing')
                return [value, [rgb('#1c232f'), rgb('#d4d8e0')]];
              return [value, pair];
            }),
          );
          assert.deepEqual(seen, { ...expected, scheme }, `${scheme} in ${theme}`);
        }
      }
    } finally {
      await forgetTheme(session);
    }
  });
});

test('with the desktop dark, system follows it and light overrides it', async () => {
  await withAppEnv({ GTK_THEME: 'Adwaita:dark' }, async (session) => {
    await pageReady(session);
    try {
      const prefersDark = await session.execute(
        `return matchMedia('(prefers-color-scheme: dark)').matches;`,
      );
      assert.equal(prefersDark, true, 'the page must follow the desktop preference GTK_THEME sets');
      await looksLike(session, DARK, null);
      await menu(session, 'appearance:light');
      await looksLike(session, LIGHT, 'light');
      assert.equal(
        await session.execute(`const el = document.querySelector('.legend .v-noBearing');
          return el && getComputedStyle(el).backgroundColor;`),
        rgb('#f7f7f7'),
      );
      await menu(session, 'appearance:system');
      await looksLike(session, DARK, null);
    } finally {
      await forgetTheme(session);
    }
  });
});

test('screenshots of the worked example in light and dark', async () => {
  await withApp([], async (session) => {
    await pageReady(session);
    try {
      await menu(session, 'open-example');
      await waitFor(
        () =>
          session.execute(
            `return document.querySelectorAll('table.matrix tbody tr').length === 5;`,
          ),
        { what: 'the worked example' },
      );
      // Show the scores: leave Enter Evidence mode through its confirmation.
      await menu(session, 'enter-evidence');
      await waitFor(
        () =>
          session.execute(`const confirm = [...document.querySelectorAll('dialog[open] button')]
              .find((button) => button.textContent.trim() === 'Show scores');
            if (confirm) confirm.click();
            return !!document.querySelector('table.matrix tfoot tr.score-db td:not(:empty)');`),
        { what: 'the scores to show' },
      );
      await mkdir(OUTPUT, { recursive: true });
      for (const theme of ['light', 'dark']) {
        await menu(session, `appearance:${theme}`);
        await looksLike(session, theme === 'dark' ? DARK : LIGHT, theme);
        // Let the new colours reach the screen before the capture.
        await session.executeAsync(`const done = arguments[0];
          requestAnimationFrame(() => requestAnimationFrame(() => done()));`);
        const file = path.join(OUTPUT, `worked-example-${theme}.png`);
        await screenshot(file);
        assert.ok((await readFile(file)).length > 0);
      }
    } finally {
      await forgetTheme(session);
    }
  });
});
