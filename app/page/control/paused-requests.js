// Requests sent once edits pause, and kept track of until they answer: the score scheduler
// and the team view both send the newest state after a short pause, never hold a request
// back behind an older one, and must be able to say when nothing is left under way.
//
//   const requests = new PausedRequests({ delayMs, send });
//   requests.schedule()    sends after the pause (a newer call restarts it)
//   requests.track(p)      counts the promise p as under way until it settles
//   requests.settle()      sends a pending request at once and waits for every one
//   requests.cancel()      drops a pending request

export class PausedRequests {
  constructor({ delayMs, send }) {
    this.delayMs = delayMs;
    this.send = send;
    this.timer = null;
    this.inflight = new Set();
  }

  schedule() {
    this.cancel();
    this.timer = setTimeout(() => {
      this.timer = null;
      this.send();
    }, this.delayMs);
  }

  track(request) {
    this.inflight.add(request);
    request.finally(() => this.inflight.delete(request));
  }

  async settle() {
    while (this.timer !== null || this.inflight.size > 0) {
      if (this.timer !== null) {
        this.cancel();
        this.send();
      }
      await Promise.all([...this.inflight]);
    }
  }

  cancel() {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }
}
