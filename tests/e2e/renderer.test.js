// The renderer the application picks for itself, started as a user starts it: no renderer
// variable of WebKit's in its environment. Xvfb has no GPU, so the shared-memory path is
// the one that shows the page on the display.

import test from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdir, readdir } from 'node:fs/promises';
import path from 'node:path';
import { promisify } from 'node:util';

import { AppProcess, OUTPUT, screenshot, waitUntilNoApp } from './app.js';

const run = promisify(execFile);

// WebKit's renderer settings and Mesa's software switches: none of them is left set.
const RENDERER_VARIABLES = [
  'WEBKIT_DISABLE_DMABUF_RENDERER',
  'WEBKIT_FORCE_DMABUF_RENDERER',
  'WEBKIT_DMABUF_RENDERER_FORCE_SHM',
  'WEBKIT_DISABLE_COMPOSITING_MODE',
  'WEBKIT_FORCE_COMPOSITING_MODE',
  'LIBGL_ALWAYS_SOFTWARE',
  'GALLIUM_DRIVER',
  'MESA_LOADER_DRIVER_OVERRIDE',
];

function environmentWithout(names, extra = {}) {
  const env = { ...process.env };
  for (const name of names) delete env[name];
  return { ...env, ...extra };
}

async function hasRenderNode() {
  const entries = await readdir('/dev/dri').catch(() => []);
  return entries.some((name) => name.startsWith('renderD'));
}

/** How many colours the area shows and the share of the most frequent one. */
async function colourVariety(file, area) {
  const { stdout } = await run(
    'convert',
    [file, '-crop', area, '+repage', '-format', '%c', 'histogram:info:-'],
    {
      maxBuffer: 64 * 1024 * 1024,
    },
  );
  const counts = stdout
    .trim()
    .split('\n')
    .map((line) => Number(/^\s*(\d+):/.exec(line)?.[1] ?? 0));
  const total = counts.reduce((sum, n) => sum + n, 0);
  return { colours: counts.length, topShare: Math.max(...counts) / total };
}

async function startedApp(env) {
  await waitUntilNoApp();
  const app = new AppProcess([], { env });
  await app.waitForLine('ACH: frontend ready');
  return app;
}

test('without a renderer variable the application picks its path, says why, and the page shows', async () => {
  const app = await startedApp(environmentWithout(RENDERER_VARIABLES));
  try {
    const [line] = app.diagnostics().filter((l) => l.startsWith('ACH: renderer: '));
    if (await hasRenderNode()) {
      assert.match(
        line,
        /^ACH: renderer: (WebKit's default \(DMA-BUF\), as \/dev\/dri\/renderD\d+ is a GPU|shared memory, as there is no GPU render node)/,
      );
    } else {
      assert.equal(
        line,
        'ACH: renderer: shared memory, as there is no GPU render node in /dev/dri',
      );
    }

    await new Promise((resolve) => setTimeout(resolve, 1500)); // let the first frames reach X
    await mkdir(OUTPUT, { recursive: true });
    const file = path.join(OUTPUT, 'renderer-chosen.png');
    await screenshot(file);
    // Below the menu bar, which GTK draws whatever WebKit does: the page itself. A page
    // that never reached the display is one flat colour there.
    const page = await colourVariety(file, '1360x800+0+60');
    assert.ok(page.colours >= 32, `the page area shows only ${page.colours} colours`);
    assert.ok(
      page.topShare < 0.97,
      `one colour covers ${(page.topShare * 100).toFixed(1)}% of the page area`,
    );
  } finally {
    await app.stop();
  }
});

test("a user's own renderer setting wins and is named", async () => {
  for (const [name, value] of [
    ['WEBKIT_DISABLE_DMABUF_RENDERER', '0'],
    ['WEBKIT_DISABLE_COMPOSITING_MODE', '1'],
  ]) {
    const app = await startedApp(environmentWithout(RENDERER_VARIABLES, { [name]: value }));
    try {
      assert.ok(
        app.diagnostics().includes(`ACH: renderer: as the user set it (${name}=${value})`),
        app.stderr,
      );
    } finally {
      await app.stop();
    }
  }
});
