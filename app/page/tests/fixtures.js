// What the page tests share: records in the JSON form the native side sends, document
// edits through the edit path, the fake native bridge and page storage, and the builders
// of a page in jsdom and of a booted controller on it.

import assert from 'node:assert/strict';
import { JSDOM } from 'jsdom';

import { commandBackend } from '../control/bridge.js';
import { PageController } from '../control/controller.js';
import { runEdit } from '../model/edits.js';
import { History } from '../model/history.js';
import { renderView } from '../view/view.js';

// The history of each state's project, for edits made without a controller.
const histories = new WeakMap();

/** The history the edits below record `state`'s steps in; a new project starts a new one. */
export function historyOf(state) {
  let kept = histories.get(state);
  if (!kept || kept.project !== state.project) {
    const history = new History();
    history.reset(state.project);
    kept = { project: state.project, history };
    histories.set(state, kept);
  }
  return kept.history;
}

/** Runs the document edit `name` (model/edits.js) on `state` as the controller does. */
export function editDocument(state, name, ...args) {
  return runEdit(state, historyOf(state), name, ...args);
}

/** An evidence row with every field at its default; `fields` overrides any of them. */
export function evidenceRecord(number, fields = {}) {
  return {
    attributes: [],
    number,
    code: '',
    name: `Row ${number}`,
    date: '',
    time: '',
    link: '',
    notes: '',
    type: '',
    credibility: 'medium',
    relevance: 'medium',
    flag: 'none',
    values: [],
    extra: [],
    ...fields,
  };
}

/** A matrix with every field at its default; `fields` overrides any of them. */
export function matrixRecord(name, hypotheses, evidence, fields = {}) {
  return {
    attributes: [],
    name,
    sort: '',
    colorScheme: '',
    customColors: null,
    columns: [],
    hypotheses: hypotheses.map((n) => ({ attributes: [], name: n, extra: [] })),
    evidence,
    ratingsQuestion: 'expectedness',
    veradinAttributes: [],
    veradinExtra: [],
    extra: [],
    ...fields,
  };
}

/** A project holding `matrices`; `fields` overrides any other field. */
export function projectRecord(matrices, fields = {}) {
  return {
    attributes: [],
    classification: '',
    title: '',
    lastIndex: '',
    matrices,
    extra: [],
    ...fields,
  };
}

/**
 * Gives a jsdom window the little layout a long or wide matrix needs: every element 100
 * pixels wide and 27 high, and scroll offsets on `div`s that keep what is written to them.
 */
export function fakeLayout(window, rowHeight = 27) {
  window.Element.prototype.getBoundingClientRect = function rect() {
    return {
      top: 0,
      left: 0,
      right: 100,
      bottom: rowHeight,
      width: 100,
      height: rowHeight,
      x: 0,
      y: 0,
    };
  };
  for (const property of ['scrollTop', 'scrollLeft']) {
    const offsets = new WeakMap();
    Object.defineProperty(window.HTMLDivElement.prototype, property, {
      configurable: true,
      get() {
        return offsets.get(this) ?? 0;
      },
      set(value) {
        offsets.set(this, Math.max(0, Number(value) || 0));
      },
    });
  }
}

// ---- Fakes and page builders ---------------------------------------------------------

/** A controllable promise: the test decides when it settles. */
export function deferred() {
  let resolve;
  let reject;
  const promise = new Promise((yes, no) => {
    resolve = yes;
    reject = no;
  });
  return { promise, resolve, reject };
}

/** Waits until `check()` holds, failing the test after five seconds with `what`. */
export async function until(check, what) {
  const deadline = Date.now() + 5000;
  while (Date.now() < deadline) {
    if (check()) return;
    await new Promise((resolve) => setTimeout(resolve, 1));
  }
  assert.fail(`never happened: ${what}`);
}

/** Page storage in memory, with the two methods the page uses; `map` shows what it holds. */
export class MemoryStorage {
  constructor(entries = {}) {
    this.map = new Map(Object.entries(entries));
  }
  getItem(key) {
    return this.map.has(key) ? this.map.get(key) : null;
  }
  setItem(key, value) {
    this.map.set(key, String(value));
  }
}

/**
 * The native bridge as the controller sees it. Answers come from `answers` over
 * `defaults` by command name: a value, or a function of the arguments that may throw or
 * return a promise. A command with no answer fails the way the host fails an unknown
 * command. `calls` records every call, `deliver(id)` sends a menu id, `named(command)`
 * lists the arguments a command was called with.
 */
export function fakeBridge(answers = {}, { defaults = {}, menuFails = false } = {}) {
  const calls = [];
  const bridge = {
    calls,
    deliver: null,
    async onMenu(callback) {
      if (menuFails) throw 'the native bridge is not available';
      bridge.deliver = callback;
      return () => {
        bridge.deliver = null;
      };
    },
    async invoke(command, args) {
      calls.push([command, structuredClone(args)]);
      const table = { ...defaults, ...answers };
      if (!Object.hasOwn(table, command)) throw `unknown command \`${command}\``;
      const answer = table[command];
      return typeof answer === 'function' ? answer(args) : structuredClone(answer);
    },
    named(command) {
      return calls.filter(([name]) => name === command).map(([, args]) => args);
    },
  };
  return bridge;
}

/** The `#app` root of a main page in jsdom with fakeLayout's sizes. */
export function laidOutRoot() {
  return mainPage({ layout: true }).document.getElementById('app');
}

/** Scrolls the matrix area under `root` to `offsets` (`scrollTop`, `scrollLeft`), as a user would. */
export function scrollMatrix(root, offsets) {
  const wrap = root.querySelector('.matrix-wrap');
  Object.assign(wrap, offsets);
  wrap.dispatchEvent(new root.ownerDocument.defaultView.Event('scroll'));
}

/**
 * Makes each of `edits` (`[what, edit]`) to `state` in turn and checks that a render over
 * the page at `root` then gives the same page as a fresh page rendered and scrolled by
 * `scroll(root)` as the test has `root` scrolled; `check(root, what)` may look further.
 */
export function assertRendersLikeFresh(root, state, edits, scroll, check = () => {}) {
  for (const [what, edit] of edits) {
    edit();
    renderView(root, state, {});
    scroll(root);
    const fresh = laidOutRoot();
    renderView(fresh, state, {});
    scroll(fresh);
    const html = (node) => node.querySelector('.ui').outerHTML;
    assert.ok(html(root) === html(fresh), what);
    check(root, what);
  }
}

/** A main page in jsdom with its `#app` root; `layout` gives it fakeLayout's sizes. */
export function mainPage({ layout = false } = {}) {
  const dom = new JSDOM(
    '<!doctype html><html lang="en"><body data-scheme="safe"><div id="app"></div></body></html>',
    {
      pretendToBeVisual: true,
    },
  );
  if (layout) fakeLayout(dom.window);
  return dom.window;
}

/**
 * A PageController booted on a fresh main page over `fakeBridge(answers, {defaults,
 * menuFails})`, with its work queue drained. `debounceMs` is short so tests need not wait.
 * With `awaitBoot` false it returns at once, for a boot that waits on the user.
 */
export async function startController({
  answers,
  defaults,
  menuFails,
  storage = new MemoryStorage(),
  debounceMs = 20,
  busyDelayMs,
  layout,
  awaitBoot = true,
} = {}) {
  const window = mainPage({ layout });
  const doc = window.document;
  const bridge = fakeBridge(answers, { defaults, menuFails });
  const controller = new PageController({
    root: doc.getElementById('app'),
    backend: commandBackend(bridge),
    storage,
    debounceMs,
    busyDelayMs,
  });
  if (awaitBoot) {
    await controller.ready;
    await controller.tail;
  }
  return { window, doc, bridge, controller, state: controller.state, storage };
}
