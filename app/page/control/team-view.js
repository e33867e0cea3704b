// The team view's work: reading the other analysts' copies (read only: they are loaded with
// load_project and never written), watching their files for another analyst's save, and
// asking the host to compare them with your matrix. Your document is never touched here;
// adopting a rating goes through the controller's own edit path.
//
//   const team = new TeamView({
//     state,               // the PageState; its `team` is null outside team view
//     backend,             // pickCopyPaths, loadProject, fileStamps, compareCopies
//     changed(),           // the team record changed: redraw and report
//     failed(failure),     // show a failure
//     pollMs, delayMs,     // how often the files are looked at; the pause before comparing
//   });
//   team.open(paths)       team view on these copies (replacing any open one)
//   team.add(paths)        more copies
//   team.remove(index)     one copy fewer; the last one leaves the view
//   team.leave()
//   team.follow()          after any change of the state: leaves the view when another
//                          document came in, rematches the copies for another matrix of
//                          yours, compares anew when your ratings or rows changed
//   team.request()         compares anew once edits pause (your matrix or a copy changed)
//   team.settle()          waits until no comparison is pending or under way

import { currentMatrix } from '../model/state.js';
import { compareArgument, copyLabel, emptyTeam, matchingMatrix } from '../model/team.js';
import { PausedRequests } from './paused-requests.js';

export class TeamView {
  constructor({ state, backend, changed, failed, pollMs, delayMs = 50 }) {
    this.state = state;
    this.backend = backend;
    this.changed = changed;
    this.failed = failed;
    // Another analyst's save shows within two seconds.
    this.pollMs = pollMs ?? 1000;
    this.requests = new PausedRequests({ delayMs, send: () => this.compare() });
    this.poller = null;
    this.polling = false;
    this.disposed = false;
  }

  get active() {
    return this.state.team !== null;
  }

  /** Opens the team view on `paths`; a copy that cannot be read is named and left out. */
  async open(paths) {
    const copies = await this.readCopies(paths);
    if (copies.length === 0) return false;
    const { state } = this;
    state.team = {
      ...emptyTeam(),
      copies,
      project: state.project,
      matrixIndex: state.activeMatrix,
      revision: state.revision,
    };
    this.startPolling();
    this.touch();
    return true;
  }

  async add(paths) {
    if (!this.active) return this.open(paths);
    const known = new Set(this.state.team.copies.map((copy) => copy.path));
    const copies = await this.readCopies(paths.filter((path) => !known.has(path)));
    if (!this.active || copies.length === 0) return false;
    this.state.team.copies.push(...copies);
    this.touch();
    return true;
  }

  remove(index) {
    const team = this.state.team;
    if (!team || index < 0 || index >= team.copies.length) return;
    team.copies.splice(index, 1);
    if (team.copies.length === 0) {
      this.leave();
      return;
    }
    this.touch();
  }

  leave() {
    if (!this.active) return;
    this.end();
    this.changed();
  }

  end() {
    this.state.team = null;
    this.stopPolling();
  }

  /** Keeps the view with the document on screen; changes nothing else, draws nothing. */
  follow() {
    const { state } = this;
    const team = state.team;
    if (!team) return;
    if (team.project !== state.project) {
      this.end();
      return;
    }
    if (team.matrixIndex !== state.activeMatrix) {
      team.matrixIndex = state.activeMatrix;
      team.revision = state.revision;
      this.rematch({ notify: false });
    } else if (team.revision !== state.revision) {
      team.revision = state.revision;
      this.request();
    }
  }

  // Reads each path; the first failures are reported together, the rest still read.
  async readCopies(paths) {
    const mine = currentMatrix(this.state);
    const copies = [];
    const failures = [];
    for (const path of paths) {
      try {
        const loaded = await this.backend.loadProject(path);
        const [stamp] = await this.stamps([path]);
        copies.push({
          path,
          label: copyLabel(path),
          project: loaded.project,
          matrix: matchingMatrix(loaded.project, mine, this.state.activeMatrix),
          stamp,
          unreadable: null,
        });
      } catch (failure) {
        failures.push(typeof failure === 'string' ? failure : String(failure?.message ?? failure));
      }
    }
    if (failures.length) this.failed(failures.join(' '));
    return copies;
  }

  async stamps(paths) {
    try {
      return await this.backend.fileStamps(paths);
    } catch {
      return paths.map(() => null);
    }
  }

  // The copies changed: a new version, and a comparison once edits pause.
  touch({ notify = true } = {}) {
    const team = this.state.team;
    team.version += 1;
    this.request();
    if (notify) this.changed();
  }

  // Another matrix of yours is shown: each copy's matching matrix, then a comparison.
  rematch({ notify = true } = {}) {
    const team = this.state.team;
    if (!team) return;
    const mine = currentMatrix(this.state);
    for (const copy of team.copies) {
      copy.matrix = matchingMatrix(copy.project, mine, this.state.activeMatrix);
    }
    team.result = null;
    this.touch({ notify });
  }

  /** Compares once edits pause for `delayMs`; a newer request restarts the pause. */
  request() {
    if (!this.active || this.disposed) return;
    this.state.team.pending = true;
    this.requests.schedule();
  }

  compare() {
    const { state } = this;
    const team = state.team;
    const matrix = currentMatrix(state);
    if (!team || !matrix || this.disposed) return;
    const ticket = {
      team,
      version: team.version,
      revision: state.revision,
      generation: state.generation,
    };
    const request = (async () => {
      try {
        const result = await this.backend.compareCopies(compareArgument(team, matrix));
        if (
          state.team === ticket.team &&
          team.version === ticket.version &&
          state.revision === ticket.revision &&
          state.generation === ticket.generation
        ) {
          team.result = result;
          team.pending = false;
          this.changed();
        }
      } catch (failure) {
        if (state.team === ticket.team) this.failed(failure);
      }
    })();
    this.requests.track(request);
  }

  settle() {
    return this.requests.settle();
  }

  startPolling() {
    if (this.poller !== null) return;
    this.poller = setInterval(() => {
      this.poll();
    }, this.pollMs);
  }

  stopPolling() {
    if (this.poller !== null) clearInterval(this.poller);
    this.poller = null;
  }

  /**
   * Looks at every copy's file once: a changed one is read again; one that cannot be read
   * now is marked and keeps its last good ratings, until it reads again.
   */
  async poll() {
    const team = this.state.team;
    if (!team || this.polling || this.disposed) return;
    this.polling = true;
    try {
      const copies = [...team.copies];
      const stamps = await this.stamps(copies.map((copy) => copy.path));
      let touched = false;
      for (const [i, copy] of copies.entries()) {
        if (this.state.team !== team || !team.copies.includes(copy)) break;
        if (sameStamp(stamps[i], copy.stamp) && copy.unreadable === null) continue;
        if (stamps[i] === null) {
          if (copy.unreadable === null) {
            copy.unreadable = 'the file is gone';
            copy.stamp = null;
            touched = true;
          }
          continue;
        }
        touched = (await this.reread(copy, stamps[i])) || touched;
      }
      if (touched && this.state.team === team) this.touch();
    } finally {
      this.polling = false;
    }
  }

  // Reads a changed copy again; whether anything shown changed.
  async reread(copy, stamp) {
    try {
      const loaded = await this.backend.loadProject(copy.path);
      copy.project = loaded.project;
      copy.matrix = matchingMatrix(
        loaded.project,
        currentMatrix(this.state),
        this.state.activeMatrix,
      );
      copy.stamp = stamp;
      copy.unreadable = null;
      return true;
    } catch (failure) {
      const text = typeof failure === 'string' ? failure : String(failure?.message ?? failure);
      // A half-written save reads as damaged; it is tried again at the next look.
      copy.stamp = stamp;
      if (copy.unreadable === text) return false;
      copy.unreadable = text;
      return true;
    }
  }

  dispose() {
    this.requests.cancel();
    this.stopPolling();
    this.disposed = true;
  }
}

function sameStamp(a, b) {
  return a !== null && b !== null && a?.size === b?.size && a?.modified === b?.modified;
}
