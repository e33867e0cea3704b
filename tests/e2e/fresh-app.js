// The application under WebDriver with data directories of its own, so that a test sees a
// true first start (no settings, no recent files, no page storage) or a restart of exactly
// the state a previous session left.

import assert from 'node:assert/strict';
import { mkdir, mkdtemp, readdir } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { BOOTED, OUTPUT, screenshot, withApp } from './app.js';
import { HELP_SECTIONS } from '../../app/page/model/texts.js';
import { waitFor } from './webdriver.js';

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

/** Environment for empty data and cache directories; pass it again to restart into them. */
export async function freshHome() {
  const home = await mkdtemp(path.join(tmpdir(), 'veradin-e2e-home-'));
  return { XDG_DATA_HOME: path.join(home, 'data'), XDG_CACHE_HOME: path.join(home, 'cache') };
}

/** The drafts folder of the data directories `home` (freshHome's). */
export const draftsDir = (home) => path.join(home.XDG_DATA_HOME, 'org.veradin.Veradin', 'drafts');

/** The draft files in `home`, sorted, without the owner's lock; none before the folder exists. */
export async function draftFiles(home) {
  try {
    return (await readdir(draftsDir(home))).filter((name) => name !== 'owner.lock').sort();
  } catch {
    return [];
  }
}

/** One booted application in `home`, ended through exit_app afterwards. */
export async function withAppIn(home, fn, { env = {} } = {}) {
  await withApp(
    [],
    async (session) => {
      const booted = await session.executeAsync(BOOTED);
      assert.equal(booted?.failed, undefined, booted?.failed);
      await fn(session);
    },
    { env: { ...process.env, ...home, ...env } },
  );
}

/** A real click through the web view, as a pointer makes it. */
export async function click(session, selector) {
  const found = await session.command('POST', '/element', {
    using: 'css selector',
    value: selector,
  });
  await session.command('POST', `/element/${found[ELEMENT]}/click`, {});
}

/** Presses one key in the page through the web view's input path (WebDriver key codes). */
export function press(session, key) {
  return session.command('POST', '/actions', {
    actions: [
      {
        type: 'key',
        id: 'keyboard',
        actions: [
          { type: 'keyDown', value: key },
          { type: 'keyUp', value: key },
        ],
      },
    ],
  });
}

export const ESCAPE = '\uE00C';

/** Delivers a menu id to the page the way the host does. */
export function menu(session, id) {
  return session.execute(`window.__veradinEvent('menu', { id: arguments[0] });`, [id]);
}

/** Shows the help page in the main view: the same asset the help window loads. */
export async function openHelpPage(session) {
  const current = await session.command('GET', '/url');
  await session.command('POST', '/url', { url: new URL('help.html', current).href });
  await waitFor(
    () =>
      session.execute(
        `return document.querySelectorAll('#help > section').length === ${HELP_SECTIONS.length}`,
      ),
    {
      what: 'the help page to be built',
    },
  );
}

/** The welcome dialog, opened from the menu when boot did not show it. */
export async function welcomeShown(session) {
  const open = `return !!document.querySelector('dialog.welcome-dialog')`;
  if (!(await session.execute(open))) await menu(session, 'welcome');
  await waitFor(() => session.execute(open), { what: 'the welcome dialog' });
}

/** The window as the X display shows it, once the page has drawn its latest frame. */
export async function shot(session, name) {
  await mkdir(OUTPUT, { recursive: true });
  await session.executeAsync(`const done = arguments[0];
    requestAnimationFrame(() => requestAnimationFrame(() => done()));`);
  // The frame reaches the X display a little after the page drew it, and nothing signals
  // when; the picture is for a person to look at, not for an assertion.
  await new Promise((resolve) => setTimeout(resolve, 500));
  await screenshot(path.join(OUTPUT, `${name}.png`));
}
