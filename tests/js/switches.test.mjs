// The page scripts with the prototype freeze and the page API switch on.
import assert from 'node:assert/strict'
import { after, before, test } from 'node:test'
import { startBridge } from './bridge_fixture.mjs'

let bridge
before(async () => { bridge = await startBridge({ switches: ['freeze-prototype', 'global-page-api'] }) })
after(async () => { await bridge.close() })

test('with the prototype frozen the page cannot extend Object.prototype, and the bridge still works', async () => {
  const page = await bridge.open('main')
  const seen = await page.evaluate(async () => {
    Object.prototype.injected = 1
    let strict = 'no error'
    try { (function () { 'use strict'; Object.prototype.injected = 1 })() } catch (e) { strict = e.constructor.name }
    return {
      frozen: Object.isFrozen(Object.prototype),
      added: ({}).injected,
      strict,
      greeting: await window.__HOST_INVOKE__('greet', { name: 'Ann' })
    }
  })
  assert.deepEqual(seen, { frozen: true, added: undefined, strict: 'TypeError', greeting: "Hello, Ann! You've been greeted from C++!" })
  await page.waitForFunction(() => window.Notification.permission === 'denied')
})
