/*
 * The table-engine workload of bench/table_bench.cpp run by Harbour's DBFCDX: the same table, the
 * same records drawn in the same order, the same tags, counts, locks and checks, each phase timed
 * over the same steps, and one line per phase in table_bench's form, so that the two outputs can
 * be read line by line (bench/harbour/side_by_side.sh runs both in turns). As the workload is
 * written: deleted records visible (SET DELETED off, the default), one record array filled for
 * every record, and W1-W6 with hard commit off (Harbour's default is on, which would sync every
 * file at each close); H1 turns it on. W0 times the records' drawing alone (no table), the
 * machine's speed canary.
 * Not part of the build or of CI:
 *
 *   hbmk2 -gtcgi -q bench/harbour/table_bench.prg -o/tmp/hb_table_bench && /tmp/hb_table_bench [DIR]
 *
 * DIR defaults to /tmp/hb_table_bench; the files are left there. The peak memory is the
 * process's VmHWM, which is what getrusage() reports to table_bench as its max RSS.
 */

#include "fileio.ch"
#include "set.ch"

REQUEST DBFCDX

FIELD NR_PRAC, DO, KW, NAZW

STATIC s_cPool := ""
STATIC s_nFailures := 0

PROCEDURE Main( cDir )

   LOCAL aStruct := { { "NR_PRAC", "C", 5, 0 }, { "OD", "D", 8, 0 }, { "DO", "D", 8, 0 }, ;
      { "KW", "N", 12, 2 }, { "NAZW", "C", 30, 0 }, { "UW", "M", 10, 0 } }
   LOCAL cPath, nGen := 12345, nSeed, aKeys, aRec, n, i
   LOCAL nStart, nT, nT1, nT2, nT3, nFound, nCount, nSumCents, cSum, nRefused

   IF PCount() > 1 .OR. ( ! Empty( cDir ) .AND. Left( cDir, 1 ) == "-" )
      OutErr( "usage: hb_table_bench [directory]" + hb_eol() )
      ErrorLevel( 2 )
      RETURN
   ENDIF
   cDir := hb_DirSepAdd( iif( Empty( cDir ), "/tmp/hb_table_bench", cDir ) )
   hb_DirBuild( cDir )
   cPath := cDir + "bench"
   AEval( { ".dbf", ".fpt", ".cdx" }, {| c | hb_vfErase( cPath + c ) } )

   rddSetDefault( "DBFCDX" )
   Set( _SET_HARDCOMMIT, .F. )

   FOR i := 1 TO 4096
      s_cPool += Chr( 65 + Draw( @nGen, 26 ) )
   NEXT
   Check( Left( s_cPool, 32 ) == "DFDVKUAGUBIXIXCMJSSJDEAGGKVZFEEM", "pool starts as expected" )

   /* W0, the machine's speed canary (no table is touched): the million records drawn, and the
      keys of TAG1 for the seeks of W3 made of them. */
   nStart := hb_MilliSeconds()
   nSeed := nGen
   aKeys := Array( 1000000 )
   aRec := Array( 6 )
   FOR n := 1 TO 1000000
      MakeRecord( n, @nSeed, aRec )
      aKeys[ n ] := aRec[ 1 ] + DToS( aRec[ 3 ] )
   NEXT
   Report( "W0", hb_MilliSeconds() - nStart, "(1,000,000 records drawn, no table)" )

   /* W1: create, open exclusive, append 1,000,000 records, close. */
   nStart := hb_MilliSeconds()
   dbCreate( cPath, aStruct )
   USE ( cPath ) EXCLUSIVE
   AppendRecords( 1, 1000000, @nGen )
   dbCloseAll()
   Report( "W1", hb_MilliSeconds() - nStart )

   /* Spot checks (outside the timers). */
   USE ( cPath ) EXCLUSIVE
   Spot( 1, "    1", 0d20250418, 1737.50, "TOQKOTUJMVQQZHEYWPIPWPLGGGBJPK", "" )
   Spot( 2, "    2", 0d20210403, 16452.60, "CLISOLEAXSQASLAMXQFZTEWBYXXFDN", "" )
   Spot( 100, "  100", 0d20200622, -1842.88, "NPWBMQVUSGQYGWMLNDKZHKZQKCNLOB", "FXDMNHEQKBXZSFDJYINR" )
   Spot( 1000000, "    0", 0d20240314, 31718.54, "HISRZAIOTVDOSKSDELZXCTSKRHJOLH", "UVCJDUQMWTXNCTNUWJLW" )
   dbCloseAll()

   /* W2: three tags in the structural index. */
   nStart := hb_MilliSeconds()
   USE ( cPath ) EXCLUSIVE
   nT := hb_MilliSeconds()
   INDEX ON NR_PRAC + DToS( DO ) TAG TAG1
   nT1 := hb_MilliSeconds() - nT
   nT := hb_MilliSeconds()
   INDEX ON KW TAG TAG2
   nT2 := hb_MilliSeconds() - nT
   nT := hb_MilliSeconds()
   INDEX ON NAZW TAG TAG3
   nT3 := hb_MilliSeconds() - nT
   dbCloseAll()
   Report( "W2", hb_MilliSeconds() - nStart, ;
      "(TAG1 " + hb_ntos( nT1 ) + " / TAG2 " + hb_ntos( nT2 ) + " / TAG3 " + hb_ntos( nT3 ) + " ms)" )

   /* W3: 200,000 seeks of whole TAG1 keys. */
   nStart := hb_MilliSeconds()
   USE ( cPath ) EXCLUSIVE
   ordSetFocus( "TAG1" )
   nFound := 0
   nSeed := 23456
   FOR i := 1 TO 200000
      IF dbSeek( aKeys[ 1 + Draw( @nSeed, 1000000 ) ], .F. )
         nFound++
      ENDIF
   NEXT
   Report( "W3", hb_MilliSeconds() - nStart, "found " + hb_ntos( nFound ) )
   Check( nFound == 200000, "W3 finds 200,000" )

   /* W4: walk TAG1 from top to end, summing KW. */
   nStart := hb_MilliSeconds()
   nCount := 0
   nSumCents := 0
   dbGoTop()
   DO WHILE ! Eof()
      nCount++
      nSumCents += Round( FIELD->KW * 100, 0 )
      dbSkip()
   ENDDO
   cSum := hb_ntos( Int( nSumCents / 100 ) ) + "." + StrZero( nSumCents % 100, 2 )
   Report( "W4", hb_MilliSeconds() - nStart, "count " + hb_ntos( nCount ) + ", sum KW " + cSum )
   Check( nCount == 1000000, "W4 counts 1,000,000" )
   Check( cSum == "22489851116.47", "W4 sum KW" )

   /* W5: natural order, three tags open, append 100,000 records, close. */
   nStart := hb_MilliSeconds()
   ordSetFocus( 0 )
   nSeed := 34567
   AppendRecords( 1000001, 1100000, @nSeed )
   dbCloseAll()
   Report( "W5", hb_MilliSeconds() - nStart )

   /* W6: shared, 50,000 locked updates of KW. */
   nStart := hb_MilliSeconds()
   USE ( cPath ) SHARED
   nSeed := 45678
   nRefused := 0
   FOR i := 1 TO 50000
      dbGoto( 1 + Draw( @nSeed, 1100000 ) )
      IF ! dbRLock( RecNo() )
         nRefused++
         LOOP
      ENDIF
      FIELD->KW := ( Draw( @nSeed, 5500001 ) - 500000 ) / 100
      dbUnlock()
   NEXT
   dbCloseAll()
   Check( nRefused == 0, "W6 every lock granted" )
   Report( "W6", hb_MilliSeconds() - nStart )

   /* Final checks. */
   USE ( cPath ) EXCLUSIVE
   Check( RecCount() == 1100000, "1,100,000 records" )
   AEval( { "TAG1", "TAG2", "TAG3" }, {| c | ordSetFocus( c ), Check( ordKeyCount() == 1100000, c + " holds 1,100,000 keys" ) } )
   ordSetFocus( "TAG2" )
   dbGoTop()
   Check( RecNo() == 662863 .AND. Abs( FIELD->KW + 4999.99 ) < 0.001, "TAG2 first -4999.99 (662863)" )
   dbGoBottom()
   Check( RecNo() == 954284 .AND. Abs( FIELD->KW - 49999.97 ) < 0.001, "TAG2 last 49999.97 (954284)" )
   ordSetFocus( "TAG1" )
   dbGoTop()
   Check( RecNo() == 740000 .AND. ordKeyVal() == "    020200208", "TAG1 first key (740000)" )
   dbGoBottom()
   Check( RecNo() == 859999 .AND. ordKeyVal() == "1999920270123", "TAG1 last key (859999)" )
   dbCloseAll()

   HardCommitPhase( cDir + "hc", aStruct )
   IF s_nFailures == 0
      OutStd( "all checks passed" + hb_eol() )
   ELSE
      OutStd( hb_ntos( s_nFailures ) + " checks failed" + hb_eol() )
      ErrorLevel( 1 )
   ENDIF

   RETURN

/* H1: hard commit on; a new table with the three tags, opened shared: 1,000 appends, then 1,000
   locked updates of KW, each followed by a commit. */
STATIC PROCEDURE HardCommitPhase( cPath, aStruct )

   LOCAL nStart, n, nSeed := 56789, nRefused := 0

   AEval( { ".dbf", ".fpt", ".cdx" }, {| c | hb_vfErase( cPath + c ) } )
   dbCreate( cPath, aStruct )
   USE ( cPath ) EXCLUSIVE
   INDEX ON NR_PRAC + DToS( DO ) TAG TAG1
   INDEX ON KW TAG TAG2
   INDEX ON NAZW TAG TAG3
   dbCloseAll()

   Set( _SET_HARDCOMMIT, .T. )
   nStart := hb_MilliSeconds()
   USE ( cPath ) SHARED
   FOR n := 1 TO 1000
      AppendRecords( n, n, @nSeed )
      dbCommit()
      dbUnlock()
   NEXT
   FOR n := 1 TO 1000
      dbGoto( 1 + Draw( @nSeed, 1000 ) )
      IF ! dbRLock( RecNo() )
         nRefused++
         LOOP
      ENDIF
      FIELD->KW := ( Draw( @nSeed, 5500001 ) - 500000 ) / 100
      dbCommit()
      dbUnlock()
   NEXT
   dbCloseAll()
   Set( _SET_HARDCOMMIT, .F. )
   Check( nRefused == 0, "H1 every lock granted" )
   Report( "H1", hb_MilliSeconds() - nStart, "(hard commit: 1,000 appends and 1,000 updates, each committed)" )

   RETURN

STATIC PROCEDURE AppendRecords( nFirst, nLast, nSeed )

   LOCAL n, aRec := Array( 6 )

   FOR n := nFirst TO nLast
      MakeRecord( n, @nSeed, aRec )
      dbAppend()
      FIELD->NR_PRAC := aRec[ 1 ]
      FIELD->OD := aRec[ 2 ]
      FIELD->DO := aRec[ 3 ]
      FIELD->KW := aRec[ 4 ]
      FIELD->NAZW := aRec[ 5 ]
      IF ! Empty( aRec[ 6 ] )
         FIELD->UW := aRec[ 6 ]
      ENDIF
   NEXT

   RETURN

/* Record n into aRec (one array for every record, as the workload passes it): NR_PRAC, OD, DO,
   KW, NAZW, UW, drawn in this order. */
STATIC PROCEDURE MakeRecord( n, nSeed, aRec )

   LOCAL nA, nB

   aRec[ 1 ] := Str( n % 20000, 5 )
   aRec[ 2 ] := 0d20200101 + Draw( @nSeed, 2557 )
   aRec[ 3 ] := aRec[ 2 ] + Draw( @nSeed, 31 )
   aRec[ 4 ] := ( Draw( @nSeed, 5500001 ) - 500000 ) / 100
   nA := Draw( @nSeed, 4082 )
   nB := Draw( @nSeed, 4082 )
   aRec[ 5 ] := SubStr( s_cPool, nA + 1, 15 ) + SubStr( s_cPool, nB + 1, 15 )
   aRec[ 6 ] := iif( n % 100 == 0, SubStr( s_cPool, Draw( @nSeed, 3897 ) + 1, 200 ), "" )

   RETURN

/* MINSTD with multiplier 48271: advance, then reduce. */
STATIC FUNCTION Draw( nSeed, nRange )

   nSeed := ( nSeed * 48271 ) % 2147483647

   RETURN nSeed % nRange

STATIC PROCEDURE Spot( nRec, cNr, dOd, nKw, cNazw, cMemo )

   LOCAL cLabel := "record " + hb_ntos( nRec )

   dbGoto( nRec )
   Check( FIELD->NR_PRAC == cNr, cLabel + " NR_PRAC" )
   Check( FIELD->OD == dOd, cLabel + " OD" )
   Check( Abs( FIELD->KW - nKw ) < 0.001, cLabel + " KW" )
   Check( FIELD->NAZW == cNazw, cLabel + " NAZW" )
   Check( Left( FIELD->UW, Len( cMemo ) ) == cMemo, cLabel + " UW" )

   RETURN

STATIC PROCEDURE Check( lOk, cWhat )

   IF ! lOk
      OutStd( "CHECK FAILED: " + cWhat + hb_eol() )
      s_nFailures++
   ENDIF

   RETURN

STATIC PROCEDURE Report( cPhase, nMs, cExtra )

   OutStd( PadR( cPhase, 4 ) + " " + Str( nMs, 9, 1 ) + " ms   max RSS " + Str( PeakRssMb(), 5 ) + " MB   " + ;
      hb_defaultValue( cExtra, "" ) + hb_eol() )

   RETURN

/* The process's peak resident memory in MB (VmHWM of /proc/self/status). */
STATIC FUNCTION PeakRssMb()

   LOCAL hFile := FOpen( "/proc/self/status", FO_READ )
   LOCAL cText := "", cBuf := Space( 4096 ), nRead, nAt

   IF hFile == F_ERROR
      RETURN 0
   ENDIF
   DO WHILE ( nRead := FRead( hFile, @cBuf, Len( cBuf ) ) ) > 0
      cText += Left( cBuf, nRead )
   ENDDO
   FClose( hFile )
   IF ( nAt := At( "VmHWM:", cText ) ) == 0
      RETURN 0
   ENDIF

   RETURN Int( Val( SubStr( cText, nAt + 6, 20 ) ) / 1024 )
