# The microbalance series records. The microbalance flag follows the scan rate and the sample
# interval, before the dialog (kept on Cancel) and after OK.
qrx_record_cli_case(qz_cv_slow_keeps_qcm "given m_bAutoSens = 0\n.*given m_bQcmOn = 1\n"
                    Qz edit m_iTechnique=0 m_fScanRate=0.05 m_bAutoSens=1 m_bQcmOn=1)
qrx_record_cli_case(qz_cv_fast_cancel "given m_bAutoSens = 0\n.*given m_bQcmOn = 0\n.*result 0\n.*m_bAutoSens = 0\nm_bFtMode = 0\nm_bQcmOn = 0\n"
                    Qz edit m_iTechnique=0 m_fScanRate=2 m_bAutoSens=1 m_bQcmOn=1 --dialog cancel)
qrx_record_cli_case(qz_ca_1ms_clears_qcm "given m_bQcmOn = 0\n" Qz edit m_iTechnique=4 m_fSampleInterval=0.001 m_bQcmOn=1)
qrx_record_cli_case(qz_ca_2ms_keeps_qcm "given m_bQcmOn = 1\n" Qz edit m_iTechnique=4 m_fSampleInterval=0.002 m_bQcmOn=1)
qrx_record_cli_case(qz_cp_4ms_clears_qcm "given m_bQcmOn = 0\n" Qz edit m_iTechnique=15 m_fSampleInterval=0.004 m_bQcmOn=1)
qrx_record_cli_case(qz_cp_5ms_keeps_qcm "given m_bQcmOn = 1\n" Qz edit m_iTechnique=15 m_fSampleInterval=0.005 m_bQcmOn=1)
qrx_record_cli_case(qz_qcm_sets_flag "result 1\n.*m_bQcmOn = 1\n" Qz edit m_iTechnique=30 m_bQcmOn=0)
# Impedance frequencies to decades.
qrx_record_cli_case(qz_imp_equal "m_fLowFreq = 1000\nm_fHighFreq = 100000\n"
                    Qz check m_iTechnique=14 m_fLowFreq=5000 m_fHighFreq=5000)
qrx_record_cli_case(qz_imp_decades "m_fLowFreq = 100\nm_fHighFreq = 10000\n"
                    Qz check m_iTechnique=14 m_fLowFreq=500 m_fHighFreq=3000)
# Second harmonic A.C. voltammetry: the frequency down to 1, 2 or 5 times a decade.
foreach(pair "75:50" "300:200" "19.99:10" "0.5:0.5")
  string(REPLACE ":" ";" fv ${pair})
  list(GET fv 0 given)
  list(GET fv 1 expected)
  qrx_record_cli_case(qz_shacv_${given} "m_fFrequency = ${expected}\n" Qz check m_iTechnique=10 m_fFrequency=${given})
endforeach()
qrx_record_cli_case(qz_shacv_slow "m_fPulsePeriod = 2\n.*m_fFrequency = 1\n"
                    Qz check m_iTechnique=10 m_fFrequency=1.5 m_fPulsePeriod=1)
# The ladder raises a value to the next entry above it.
foreach(row "0.07:0:0.100000001" "0.05:1:0.0500000007" "3e-6:13:4.99999987e-006")
  string(REPLACE ":" ";" r ${row})
  list(GET r 0 given)
  list(GET r 1 index)
  list(GET r 2 value)
  qrx_record_cli_case(qz_sens_${given} "m_iSensIndex = ${index}\n.*m_fSensitivity = ${value}\n" Qz sens m_fSensitivity=${given})
endforeach()
# Generation A: the microbalance over auxiliary recording over the high resolution ADC.
qrx_record_cli_case(qza_cv_fast_precedence
                    "given m_bAuxRecord = 1\n.*given m_bHighResAdc = 1\n.*given m_bQcmOn = 0\n.*result 1\n.*m_bQcmOn = 0\n.*m_bAuxRecording = 0\nm_bHighResolutionAdc = 1\n"
                    QzA edit m_iTechnique=0 m_fScanRate=0.3 m_bQcmOn=1 m_bAuxRecording=1 m_bHighResolutionAdc=1)
qrx_record_cli_case(qza_cv_slow_precedence
                    "given m_bQcmOn = 1\n.*result 1\n.*m_bQcmOn = 1\n.*m_bAuxRecording = 0\nm_bHighResolutionAdc = 0\n"
                    QzA edit m_iTechnique=0 m_fScanRate=0.1 m_bQcmOn=1 m_bAuxRecording=1 m_bHighResolutionAdc=1)
qrx_record_cli_case(qza_step_twelve "given m_fStepE = 0 0 0 0 0 0 0.5 0 0 0 0 0\n.*given m_fStepTime = 100 100 100 100 100 100 7 0 0 0 0 0\n"
                    QzA edit m_iTechnique=29 m_fSweepInitE[0]=0.5 m_fSweepFinalE[0]=7)
# Sweep intervals below 1 mV take the 1-2-5 ladder instead of becoming 0.
foreach(record Qz QzA)
  qrx_record_cli_case(${record}_interval_ladder "m_fSampleInterval = 0.000500000024\n"
                      ${record} check m_iTechnique=0 m_fSampleInterval=0.0003)
  qrx_record_cli_case(${record}_interval_millivolt "m_fSampleInterval = 0.00100000005\n"
                      ${record} check m_iTechnique=1 m_fSampleInterval=0.0015)
endforeach()
