// The example host in C#: the same scripted conversation as examples/host,
// for a .NET host. Both libraries' exports are declared with DllImport; a
// request goes in as zero-terminated UTF-8 bytes, a reply comes back as a
// pointer to zero-terminated UTF-8 text that is copied out and released with
// its own library's free function (kiv_plan_free or kiv_free), never with
// Marshal.FreeHGlobal or the runtime's allocator.
//
// Build: mcs -out:KivHost.exe Host.cs Json.cs
// Run:   mono KivHost.exe <catalogue.json> <keys.json> [lexicon.json]
//        (with both shared libraries on LD_LIBRARY_PATH)
using System;
using System.Collections.Generic;
using System.IO;
using System.Runtime.InteropServices;
using System.Text;

static class Native {
  [DllImport("kiv_plan", CallingConvention = CallingConvention.Cdecl)]
  public static extern IntPtr kiv_plan_call(byte[] request);
  [DllImport("kiv_plan", CallingConvention = CallingConvention.Cdecl)]
  public static extern void kiv_plan_free(IntPtr reply);

  [DllImport("brenmoor_runtime", CallingConvention = CallingConvention.Cdecl)]
  public static extern IntPtr kiv_call(byte[] operation, byte[] request);
  [DllImport("brenmoor_runtime", CallingConvention = CallingConvention.Cdecl)]
  public static extern void kiv_free(IntPtr reply);
  [DllImport("brenmoor_runtime", CallingConvention = CallingConvention.Cdecl)]
  public static extern IntPtr kiv_runtime_version();

  static byte[] Utf8Z(string text) {
    byte[] bytes = Encoding.UTF8.GetBytes(text);
    Array.Resize(ref bytes, bytes.Length + 1);  // the terminating zero
    return bytes;
  }

  // Copies the zero-terminated UTF-8 text at `reply`.
  static string Utf8At(IntPtr reply) {
    int length = 0;
    while (Marshal.ReadByte(reply, length) != 0) ++length;
    byte[] bytes = new byte[length];
    Marshal.Copy(reply, bytes, 0, length);
    return Encoding.UTF8.GetString(bytes);
  }

  public static string Plan(string request) {
    IntPtr reply = kiv_plan_call(Utf8Z(request));
    if (reply == IntPtr.Zero) throw new OutOfMemoryException("kiv_plan_call gave no reply");
    try { return Utf8At(reply); } finally { kiv_plan_free(reply); }
  }

  public static string Call(string operation, string request) {
    IntPtr reply = kiv_call(Utf8Z(operation), Utf8Z(request));
    if (reply == IntPtr.Zero) throw new OutOfMemoryException("kiv_call gave no reply");
    try { return Utf8At(reply); } finally { kiv_free(reply); }
  }

  // A constant string of the library: read, never released.
  public static string RuntimeVersion() { return Utf8At(kiv_runtime_version()); }
}

class Host {
  readonly string catalogue, keys, lexicon;
  string context;  // the last plan reply's "context"
  readonly List<string> history = new List<string>();
  string token;

  Host(string catalogue, string keys, string lexicon) {
    this.catalogue = catalogue;
    this.keys = keys;
    this.lexicon = lexicon;
  }

  static string OriginOf(string source) {
    switch (source) {
      case "turn": return "typed";
      case "reply": return "reply";
      case "context": return "context";
      default: return "model";
    }
  }

  string Session() {
    return "{\"id\":\"demo-1\",\"history\":[" + string.Join(",", history) + "],\"history_token\":" +
           Json.Quote(token) + "}";
  }

  // One tool check; keeps the entry and the token.
  string Check(string tool, string arguments, string origins, string plan, string confirmation) {
    var request = new StringBuilder();
    request.Append("{\"catalogue\":").Append(catalogue).Append(",\"keys\":").Append(keys)
        .Append(",\"now\":\"2026-12-14T09:00:00Z\",\"tenant\":\"acme\",\"agent\":\"billing\",\"session\":")
        .Append(Session()).Append(",\"tool\":").Append(Json.Quote(tool))
        .Append(",\"arguments\":").Append(arguments).Append(",\"origins\":").Append(origins)
        .Append(",\"plan\":").Append(plan);
    if (confirmation != null) request.Append(",\"confirmation\":").Append(Json.Quote(confirmation));
    request.Append("}");
    string result = Json.Member(Native.Call("tool_check", request.ToString()), "result");
    history.Add(Json.Member(result, "entry"));
    token = Json.Text(Json.Member(result, "history_token"));
    return result;
  }

  bool ReceiptAllows(string tool, string arguments) {
    string request = "{\"catalogue\":" + catalogue + ",\"keys\":" + keys + ",\"session\":" + Session() +
                     ",\"tool\":" + Json.Quote(tool) + ",\"arguments\":" + arguments + "}";
    string result = Json.Member(Native.Call("tool_receipt", request), "result");
    string answer = Json.Text(Json.Member(result, "answer"));
    Console.WriteLine("    runtime receipt: {0} ({1})", answer, Json.Text(Json.Member(result, "reason")));
    return answer == "allow";
  }

  void DecideAndRun(string step, string plan) {
    string tool = Json.Text(Json.Member(step, "tool"));
    string arguments = Json.Member(step, "arguments");
    string sources = Json.Member(step, "sources");
    var origins = new List<string>();
    foreach (var member in Json.Members(arguments))
      origins.Add(Json.Quote(member.Key) + ":" + Json.Quote(OriginOf(Json.Text(Json.Member(sources, member.Key)))));
    string originsJson = "{" + string.Join(",", origins) + "}";

    Console.WriteLine("  proposed call: {0} {1}", tool, arguments);
    string result = Check(tool, arguments, originsJson, plan, null);
    string answer = Json.Text(Json.Member(result, "answer"));
    Console.WriteLine("    runtime: {0} ({1})", answer, Json.Text(Json.Member(result, "reason")));
    if (answer == "confirm") {
      string confirmation = Json.Member(result, "confirmation");
      string wording = Json.Text(Json.Member(confirmation, "wording"));
      if (wording.Length > 0) Console.WriteLine("    the runtime asks: {0}", wording);
      Console.WriteLine("    user: yes");
      result = Check(tool, arguments, originsJson, plan, Json.Text(Json.Member(confirmation, "token")));
      answer = Json.Text(Json.Member(result, "answer"));
      Console.WriteLine("    runtime: {0} ({1})", answer, Json.Text(Json.Member(result, "reason")));
    }
    if (answer == "allow" && ReceiptAllows(tool, arguments)) {
      Console.WriteLine("    host: ran {0}", tool);
      string last = history[history.Count - 1];
      history[history.Count - 1] = last.Substring(0, last.Length - 1) + ",\"outcome\":\"ran\"}";
    }
  }

  bool Turn(string turn, bool yes) {
    var request = new StringBuilder();
    request.Append("{\"catalogue\":").Append(catalogue).Append(",\"agent\":\"billing\"");
    request.Append(lexicon != null ? ",\"lexicon\":" + Json.Quote(lexicon) : ",\"rung\":\"L1\"");
    if (context != null) request.Append(",\"context\":").Append(context);
    request.Append(yes ? ",\"confirm\":true" : ",\"prompt\":" + Json.Quote(turn));
    request.Append("}");

    Console.WriteLine();
    Console.WriteLine("user: {0}", turn);
    string reply = Native.Plan(request.ToString());
    if (Json.Member(reply, "ok") != "true") {
      Console.WriteLine("  plan error: {0}", Json.Text(Json.Member(reply, "error")));
      return false;
    }
    string plan = Json.Member(reply, "result");
    Console.WriteLine("  plan: {0}", Json.Text(Json.Member(plan, "outcome")));
    foreach (string step in Json.Items(Json.Member(plan, "steps"))) {
      string kind = Json.Text(Json.Member(step, "kind"));
      Console.WriteLine("  step: {0} {1}", kind, Json.Text(Json.Member(step, "tool")));
      string says = Json.Text(Json.Member(Json.Member(step, "guidance"), "render"));
      if (says.Length > 0) Console.WriteLine("    says: {0}", says);
      string asks = Json.Text(Json.Member(step, "question"));
      if (asks.Length > 0) Console.WriteLine("    asks: {0}", asks);
      if (kind == "tool") DecideAndRun(step, plan);
    }
    context = Json.Member(plan, "context");
    return true;
  }

  static int Main(string[] args) {
    if (args.Length < 2 || args.Length > 3) {
      Console.Error.WriteLine("usage: KivHost.exe <catalogue.json> <keys.json> [lexicon.json]");
      return 2;
    }
    var host = new Host(File.ReadAllText(args[0]), File.ReadAllText(args[1]), args.Length == 3 ? args[2] : null);
    Console.WriteLine("policy runtime {0}", Native.RuntimeVersion());
    host.token = Json.Text(Json.Member(
        Native.Call("history_seed", "{\"keys\":" + host.keys + ",\"session\":\"demo-1\"}"), "result"));

    // The same script as the C host's.
    var script = new[] {
      Tuple.Create("find the customer named Ada", false),
      Tuple.Create("send an invoice", false),
      Tuple.Create("invoice i-42", false),
      Tuple.Create("delete the customer c-17", false),
    };
    bool ok = true;
    foreach (var line in script) {
      ok = host.Turn(line.Item1, line.Item2);
      if (!ok) break;
    }
    Console.WriteLine();
    Console.WriteLine("history: {0} entries", host.history.Count);
    return ok ? 0 : 1;
  }
}
